package com.corvane.scanner.updater;

import java.util.ArrayList;
import java.util.List;

/** Test fixture: the updater class libQZ2Update registers its natives on. */
public abstract class AbstractUpdater {
    static {
        System.loadLibrary("QZ2Update");
    }

    /** Every updateProgress(done, total) call, in order. */
    public final List<int[]> progress = new ArrayList<>();

    protected native boolean native_isApplUpdateRequired(String wanted, int[] ids);

    protected native boolean native_updateScanEngineAppl(String path);

    protected native boolean native_isCpldUpdateRequired(String wanted);

    protected native void native_setupCpldBinPath(String dir);

    protected native boolean native_updateScanEngineCpld(String path);

    protected native void native_finalizeUpdate();

    protected void updateProgress(int done, int total) {
        progress.add(new int[] {done, total});
    }
}
