package com.corvane.server;

/** Test support: what the loaded library holds, and the radio-daemon stand-in. */
final class ServersProbe {
    static {
        System.loadLibrary("corvane_servers_probe");
    }

    private ServersProbe() {}

    /** The first length elements of an exported table; null when the library is not loaded. */
    static native int[] table(String name, int length);

    /** Path of a program that names itself "rild" and ends on SIGCONT. */
    static native String rildStandIn();
}
