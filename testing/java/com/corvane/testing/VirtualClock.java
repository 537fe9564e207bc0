package com.corvane.testing;

/** The platform clock of this test JVM: once virtual, the natives' long waits return at once. */
public final class VirtualClock {
    static {
        System.loadLibrary("cvjavafakehw");
    }

    private VirtualClock() {}

    public static native void enable();

    /** The platform clock in nanoseconds. */
    public static native long nowNs();
}
