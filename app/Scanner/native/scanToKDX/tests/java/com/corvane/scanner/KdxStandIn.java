package com.corvane.scanner;

/**
 * The stand-in scanning library libKDX, as the tests see it: what the bridge handed it, what
 * its setters answer, and scripts it runs on its own thread over the handed objects. Load it
 * (touch this class) before the bridge opens libKDX.
 */
final class KdxStandIn {
    static {
        System.loadLibrary("kdxstandin");
    }

    private KdxStandIn() {}

    /** Forgets the calls so far; every setter accepts again. */
    static native void reset();

    /** What the setter of that name answers from now on. */
    static native void setAnswer(String setter, int answer);

    /** Every setter call since the last reset, as "<setter> <arguments>". */
    static native String[] calls();

    /** Writes data into storage area 0 or 1 (open, write, close): the write's answer. */
    static native int writeStorage(int area, long offset, byte[] data);

    /** The port the serial stub names, or null without one. */
    static native String usartPortName();

    /** Watches the SPI stub's three input lines: true once each watcher reported a change. */
    static native boolean watchSpiLines();

    /**
     * The camera script: registers the library's frame client, CI_Init(width, height), then
     * createCalls CreateBuffer calls. Answers CI_Init's answer, then each CreateBuffer's.
     */
    static native int[] setUpCamera(int width, int height, int createCalls);

    /** CI_Start / CI_Stop: the answer, -2 without a camera. */
    static native int startCamera();

    static native int stopCamera();

    /** CI_AcquireFrame with the buffer the script created at that position. */
    static native void acquireFrame(int buffer);

    /** Frame notifications the library's client received so far. */
    static native int frameNotifications();

    /** Whether every notification named the stub the library got as its I2C interface. */
    static native boolean notifiedByI2cView();

    /** The first length bytes of the buffer the script created at that position. */
    static native byte[] buffer(int buffer, int length);

    /** I2C_Write: the answer, -2 without an I2C interface. */
    static native int i2cWrite(int address, byte[] data);

    /** I2C_Read of length bytes: the bytes, or null when the read failed. */
    static native byte[] i2cRead(int address, int length);
}
