package com.corvane.server;

/** Fixture of the LED service: its natives, as the service declares them. */
public class LedManagerService {
    static {
        System.loadLibrary("corvane_servers");
    }

    static native int native_blink_led(int led, int count, int onMs, int offMs, int color);
    static native int native_set_led(int led, int color);
}
