package com.corvane.testing;

/**
 * A fake engine behind an i2c-dev node of this test JVM's device root (the native test I2C
 * engine): it records every message and answers reads from queued replies (0xFF beyond them).
 */
public final class FakeI2cEngine {
    static {
        System.loadLibrary("cvjavafakehw");
    }

    private FakeI2cEngine() {}

    /** Creates the node (device path) and routes it to the engine; once per JVM. */
    public static native void install(String devicePath);

    /** Answers the next read with reply, cut or filled up to the read's length. */
    public static native void queueReply(byte[] reply);

    /**
     * Messages of the successful transfers, in order, as "write 5c: 40 24 4e 4e" or
     * "read 5c: 40 80 ..." (address and bytes in hex; a read shows what was handed back).
     */
    public static native String[] messages();

    public static native void clearMessages();
}
