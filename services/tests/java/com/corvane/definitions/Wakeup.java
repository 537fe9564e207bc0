package com.corvane.definitions;

/** Fixture of {@code Wakeup}: each value is neither a raw code nor an index. */
public final class Wakeup {
    public static final int TRIG_AUTOSCAN = 1895;
    public static final int TOUCH = 1888;
    public static final int ACCELEROMETER = 1881;
    public static final int WWAN = 1874;
    public static final int WIFI = 1867;
    public static final int TRIG_FRONT = 1860;
    public static final int TRIG_PISTOL = 1853;
    public static final int TRIG_RIGHT = 1846;
    public static final int TRIG_LEFT = 1839;
    public static final int POWER_IN = 1832;
    public static final int RTC_ALARM = 1825;
    public static final int POWER_KEY = 1818;
    public static final int UNKNOWN = 1811;

    private Wakeup() {}
}
