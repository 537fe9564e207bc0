package com.corvane.server;

/** Test support: what the loaded library holds, and the radio-daemon stand-in. */
final class ServersProbe {
    static {
        System.loadLibrary("corvane_servers_probe");
    }

    private ServersProbe() {}

    /** The first length elements of an exported table; null when the library is not loaded. */
    static native int[] table(String name, int length);

    /**
     * Path of the radio daemon stand-in "rild": run with CV_VIRTUAL_CLOCK=1, it powers its
     * simulated modem on and says "ready powered:1"; on SIGCONT it powers it off through the
     * modem power adaptation, says "shut down" and ends.
     */
    static native String rild();
}
