package com.corvane.scanner;

/** The scanner command thread's natives, which switch a camera imager on and off. */
public class KDXCmdThread {
    static {
        System.loadLibrary("scanToKDX");
    }

    public native int scanEnable();

    public native int scanDisable();
}
