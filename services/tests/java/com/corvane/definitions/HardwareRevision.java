package com.corvane.definitions;

/** Fixture of {@code HardwareRevision}: each value is neither a raw code nor an index. */
public final class HardwareRevision {
    public static final int ES9 = 1381;
    public static final int ES8 = 1374;
    public static final int ES7 = 1367;
    public static final int ES6 = 1360;
    public static final int ES5 = 1353;
    public static final int ES4 = 1346;
    public static final int ES3 = 1339;
    public static final int ES2 = 1332;
    public static final int ES1 = 1325;
    public static final int ES0 = 1318;
    public static final int UNKNOWN = 1311;

    private HardwareRevision() {}
}
