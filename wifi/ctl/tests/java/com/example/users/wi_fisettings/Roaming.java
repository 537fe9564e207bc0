package com.example.users.wi_fisettings;

/** The settings app's roaming screen, as far as its natives go. */
public class Roaming {
    static {
        System.loadLibrary("wlanctl");
    }

    public native String[] getChannels();

    public native void roaming_Parameters(int rssiLevel, String channels, int stickiness,
            int dataRate, int scanInterval, int txRetry, int rssiDifference, int timeToDefer,
            boolean ccx, boolean tkip);
}
