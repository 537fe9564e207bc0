package com.example.users.wi_fisettings;

/** The settings app's activity, as far as its native goes. */
public class MainActivity {
    static {
        System.loadLibrary("wlanctl");
    }

    public native String[] getVersion_info();
}
