package com.corvane.scanner.updater;

/** Test fixture: the updater class without an updateProgress method. */
public class FerroxZirraUpdater {
    static {
        System.loadLibrary("FZScanUpdater");
    }

    public native boolean native_initialize(FerroxZirraUpdater updater);

    public native boolean native_deInitialize();

    public native int native_isUpdateRequired(String wanted);

    public native boolean native_updateScanEngine(String path);
}
