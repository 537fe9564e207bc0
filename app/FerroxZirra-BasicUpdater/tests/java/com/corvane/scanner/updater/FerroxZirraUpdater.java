package com.corvane.scanner.updater;

import java.util.ArrayList;
import java.util.List;

/** Test fixture: the updater class libFZScanUpdater registers its natives on. */
public class FerroxZirraUpdater {
    static {
        System.loadLibrary("FZScanUpdater");
    }

    /** Every updateProgress(percent, total) call, in order. */
    public final List<int[]> progress = new ArrayList<>();

    public native boolean native_initialize(FerroxZirraUpdater updater);

    public native boolean native_deInitialize();

    public native int native_isUpdateRequired(String wanted);

    public native boolean native_updateScanEngine(String path);

    protected void updateProgress(int percent, int total) {
        progress.add(new int[] {percent, total});
    }
}
