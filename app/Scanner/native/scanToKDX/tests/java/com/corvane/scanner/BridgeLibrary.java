package com.corvane.scanner;

/** The bridge library as the VM holds it. */
final class BridgeLibrary {
    static {
        System.loadLibrary("kdxstandin");
    }

    private BridgeLibrary() {}

    /**
     * Calls libscanToKDX's JNI_OnUnload as the VM does when it unloads the library; this VM
     * never does by itself, since the bridge keeps a global reference to its scanner class.
     */
    static native void callOnUnload();
}
