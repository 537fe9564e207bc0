package com.corvane.server;

/** Fixture of the key-remap service: its natives, as the service declares them. */
public class KeyRemapManagerService {
    static {
        System.loadLibrary("corvane_servers");
    }

    static native int native_getModifiersState();
    static native void native_setModifiersState(int state);
    static native int native_getMultitapTimeout();
    static native void native_setMultitapTimeout(int timeout);
    static native boolean native_isTriggerAvailable(int key);
    static native boolean native_setTriggerState(int key, boolean enable);
    static native boolean native_getTriggerState(int key);
}
