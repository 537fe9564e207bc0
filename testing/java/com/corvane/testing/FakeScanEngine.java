package com.corvane.testing;

/**
 * The serial/SPI scan engine of this test JVM (the native test engine, see
 * cvtest/fake_scan_engine.h): behind /dev/ttyO3 or /dev/spidev2.0 of the device root, powered
 * through the power_enable FIFO. It keeps the files it was sent and a log of what happened.
 */
public final class FakeScanEngine {
    static {
        System.loadLibrary("cvjavafakehw");
    }

    // Faults, as cvtest::FakeScanEngine::Fault.
    public static final int SILENT = 0;
    public static final int REFUSE = 1;
    public static final int NOISE = 2;
    public static final int CUT = 3;
    public static final int POWER_LOSS = 4;
    public static final int DEAD = 5;

    // Commands a fault can be put on: bootloader commands and application opcodes.
    public static final int HEARTBEAT = 0xF502;
    public static final int BEGIN_TRANSFER = 0x0100;
    public static final int END_TRANSFER = 0x0101;
    public static final int EXECUTE = 0x0103;
    public static final int TRANSFER_WRITE = 0x0104;
    public static final int OPEN = 0x21;
    public static final int GET_PROPERTY = 0x2B;

    private FakeScanEngine() {}

    /** Puts the engine behind the serial line /dev/ttyO3; once per JVM. */
    public static native void installSerial();

    /** Puts the engine behind /dev/spidev2.0, its frames at frameOffset; once per JVM. */
    public static native void installSpi(int frameOffset);

    /** An application property's value as bytes. */
    public static native void setProperty(int id, byte[] value);

    /** The nth frame (1-based, from now) of command meets fault, times in a row. */
    public static native void fault(int command, int fault, int nth, int times);

    /** The file of that type last completed; empty when none. */
    public static native byte[] image(int fileType);

    /** What happened, one line per event ("power 2", "BeginTransfer 1", "Execute 1", ...). */
    public static native String[] log();
}
