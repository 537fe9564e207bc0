package com.example.users.wi_fisettings;

/** The settings app's connection screen, as far as its native goes. */
public class Connection_Status {
    static {
        System.loadLibrary("wlanctl");
    }

    public native int[] getRssi_Channel();
}
