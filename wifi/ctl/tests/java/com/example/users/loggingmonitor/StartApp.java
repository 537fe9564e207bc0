package com.example.users.loggingmonitor;

/** The logging-monitor app's activity, as far as its natives go. */
public class StartApp {
    static {
        System.loadLibrary("wlanlogctl");
    }

    public native void logging_Opted(String path, int logging, boolean supplicant, boolean driver,
            boolean b5, boolean b6, boolean b7, boolean b8, boolean b9, boolean b10,
            boolean firmware, boolean b12, boolean b13, boolean b14, int supplicantZones);

    public native void roaming_Params_update(int rssiLevel, String channels, int stickiness,
            int dataRate, int scanInterval, int txRetry, int rssiDifference, int timeToDefer,
            boolean ccx, boolean tkip);
}
