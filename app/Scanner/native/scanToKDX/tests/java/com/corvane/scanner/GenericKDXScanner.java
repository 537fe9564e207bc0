package com.corvane.scanner;

/** The scanner class as the bridge sees it: storage paths in static fields, two natives. */
public class GenericKDXScanner {
    public static String sSector0Path;
    public static String sSector1Path;

    static {
        System.loadLibrary("scanToKDX");
    }

    public native boolean connectToKDX(String packageName);

    public native boolean deinitLowLevel();
}
