package com.example.users.wi_fisettings;

/** The settings app's logging screen, as far as its native goes. */
public class Logging {
    static {
        System.loadLibrary("wlanctl");
    }

    public native void logging_Opted(String path, int logging, boolean supplicant, boolean driver,
            boolean b5, boolean b6, boolean b7, boolean b8, boolean b9, boolean b10,
            boolean firmware, boolean b12, boolean b13, boolean b14, int supplicantZones);
}
