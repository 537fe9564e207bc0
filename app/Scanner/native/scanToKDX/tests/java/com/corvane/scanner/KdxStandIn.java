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
}
