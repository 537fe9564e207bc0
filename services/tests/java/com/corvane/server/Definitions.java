package com.corvane.server;

import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/** The translation tables and the constants of their elements, in element order. */
final class Definitions {
    record Table(String name, String javaClass, List<String> constants) {
        /** The values of the constants, read from the definition class. */
        int[] javaValues() throws ReflectiveOperationException {
            Class<?> c = Class.forName("com.corvane.definitions." + javaClass);
            int[] values = new int[constants.size()];
            for (int i = 0; i < values.length; i++) {
                values[i] = c.getField(constants.get(i)).getInt(null);
            }
            return values;
        }
    }

    static final Map<String, Table> TABLES = new LinkedHashMap<>();

    private static void add(String name, String javaClass, String... constants) {
        TABLES.put(javaClass, new Table(name, javaClass, List.of(constants)));
    }

    static {
        add("mBatteryType", "Battery", "UNKNOWN", "LIPOLI", "LIION", "NICD", "NIMH");
        add("mBootType", "Boot", "UNKNOWN", "RESET", "FACTORY_RESET", "ENTERPRISE_RESET");
        add("mSecureBootType", "SecureBoot", "DISABLED", "ENABLED");
        add("mHardwareRevision", "HardwareRevision", "UNKNOWN", "ES0", "ES1", "ES2", "ES3", "ES4",
                "ES5", "ES6", "ES7", "ES8", "ES9");
        add("mGPSType", "GPS", "UNKNOWN", "UBLOX");
        add("mGSMType", "GSM", "UNKNOWN", "PH8");
        add("mLEDType", "LED", "UNKNOWN", "GOODREAD", "GLOW_MARK", "NOTIFICATION", "IN_PROGRESS");
        add("mReaderType", "Reader", "UNKNOWN", "QUARZO", "SE4500", "QUARZO2", "FERROX",
                "QUARZO_RED", "QUARZO2_RED", "QUARZO2_CV", "ZIRRA");
        add("mWakeupType", "Wakeup", "UNKNOWN", "POWER_KEY", "RTC_ALARM", "POWER_IN", "TRIG_LEFT",
                "TRIG_RIGHT", "TRIG_PISTOL", "TRIG_FRONT", "WIFI", "WWAN", "ACCELEROMETER", "TOUCH",
                "TRIG_AUTOSCAN");
        add("mWIFIType", "WIFI", "UNKNOWN", "WL127X", "WL128X", "WL18XX_OLD", "WL18XX_SISO",
                "WL18XX_MIMO", "WL18XX_MIMO_LYRA", "WL18XX_MIMO_RIGEL");
        add("mKeyboardType", "Keyboard", "UNKNOWN", "LYRA_FULLALPHA", "LYRA_ALPHA", "LYRA_NUMERIC",
                "RIGEL_FULLALPHA", "RIGEL_NUMERIC_F1F5", "RIGEL_NUMERIC_F1F11",
                "LYRA_FULLALPHA_TERMINAL", "LYRA_ALPHA_TERMINAL");
        add("mDeviceIDType", "DeviceID", "DENEB", "VEGA", "LYRA", "RIGEL", "ALTAIR",
                "SPICA_TABLET_VEGA");
    }

    private Definitions() {}
}
