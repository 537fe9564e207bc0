package com.example.users.wi_fisettings;

import static com.corvane.testing.FakeNl80211.concat;
import static com.corvane.testing.FakeNl80211.flag;
import static com.corvane.testing.FakeNl80211.nested;
import static com.corvane.testing.FakeNl80211.string;
import static com.corvane.testing.FakeNl80211.u32;
import static com.corvane.testing.FakeNl80211.u8;
import static com.corvane.wifi.DriverRecords.FAMILY;
import static com.corvane.wifi.DriverRecords.LOGGING;
import static com.corvane.wifi.DriverRecords.ROAMING;
import static com.corvane.wifi.DriverRecords.SET_PARAMS;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvane.testing.FakeNl80211;
import com.corvane.testing.NativeLog;
import com.corvane.wifi.DriverRecords;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class WifiSettingsNativesTest {
    private static final String TAG = "JNI_DEBUG_LOG";

    @BeforeEach
    void freshDriver() {
        FakeNl80211.install(FAMILY);
        NativeLog.start();
    }

    private static boolean logged(String text) {
        return NativeLog.contains(NativeLog.ERROR, TAG, text);
    }

    private static byte[] frequency(int mhz, boolean disabled) {
        return nested(0, u32(1, mhz), disabled ? flag(2) : new byte[0]);
    }

    @Test
    void versionsAsTwoStrings() {
        FakeNl80211.answer(137,
                new byte[][] {concat(string(253, "R8.9.0.0.86"), string(254, "Rev \u00ff.1"))});
        assertArrayEquals(new String[] {"R8.9.0.0.86", "Rev ?.1"},
                new MainActivity().getVersion_info());
    }

    @Test
    void versionsNullWithoutTheFamily() {
        FakeNl80211.unknownFamily();
        assertNull(new MainActivity().getVersion_info());
        assertTrue(logged("Failed to read strings from the library ret=-4001"));
    }

    @Test
    void signalAndChannel() {
        FakeNl80211.answer(17, new byte[][] {nested(21, u8(7, 0xC3))});
        FakeNl80211.answer(138, new byte[][] {u32(255, 5180)});
        assertArrayEquals(new int[] {-61, 36}, new Connection_Status().getRssi_Channel());
    }

    @Test
    void signalAndChannelZeroOnFailure() {
        FakeNl80211.failConnect(-12);
        assertArrayEquals(new int[] {0, 0}, new Connection_Status().getRssi_Channel());
        assertTrue(logged("Failed to read the channel value from the driver through library\n"));
    }

    @Test
    void channelsWithoutUnknownNumbers() {
        FakeNl80211.answer(1, new byte[][] {nested(22, nested(0, nested(1,
                frequency(2412, false), frequency(5190, false), frequency(5200, true),
                frequency(5210, false), frequency(5230, false))))});
        assertArrayEquals(new String[] {"1", "42", "46"}, new Roaming().getChannels());
        assertTrue(logged("Invalid channel"));
    }

    @Test
    void channelsNullOnFailure() {
        FakeNl80211.failConnect(-12);
        assertNull(new Roaming().getChannels());
        assertTrue(logged("The channel list is not called\n"));
    }

    @Test
    void roamingWithoutChannelText() {
        for (String text : new String[] {"", null}) {
            FakeNl80211.install(FAMILY);
            FakeNl80211.answer(SET_PARAMS, new byte[0][]);
            new Roaming().roaming_Parameters(-70, text, 10, 2, 10, 12, 15, 3, true, false);
            byte[] sent = DriverRecords.onlySent(ROAMING);
            assertEquals(0, DriverRecords.textAddress(sent));
            assertArrayEquals(DriverRecords.roaming(sent, 0x3DF, -70, 2, 12, 10, 10, 15, 3, 1, 0),
                    sent);
        }
        assertFalse(logged("FAILURE FROM ROAMING"));
    }

    @Test
    void roamingWithChannelText() {
        FakeNl80211.answer(SET_PARAMS, new byte[0][]);
        new Roaming().roaming_Parameters(-60, "1, 6,11", 0, 4, 5, 15, 5, 0, false, true);
        byte[] sent = DriverRecords.onlySent(ROAMING);
        assertNotEquals(0, DriverRecords.textAddress(sent));
        assertArrayEquals(
                DriverRecords.roaming(sent, 0x3FF, -60, 4, 15, 0, 5, 5, 0, 0, 1, 1, 6, 11), sent);
    }

    @Test
    void rejectedRoamingIsNotSent() {
        FakeNl80211.answer(SET_PARAMS, new byte[0][]);
        Roaming roaming = new Roaming();
        roaming.roaming_Parameters(-70, "", 7, 2, 10, 12, 15, 3, true, false);
        roaming.roaming_Parameters(-70, "1,38", 10, 2, 10, 12, 15, 3, true, false);
        roaming.roaming_Parameters(-70, "1,x", 10, 2, 10, 12, 15, 3, true, false);
        assertEquals(0, FakeNl80211.requests(SET_PARAMS).length);
        assertEquals(3, NativeLog.lines().stream()
                .filter(l -> l.text().equals("FAILURE FROM ROAMING")).count());
    }

    @Test
    void loggingNotSelected() {
        FakeNl80211.answer(SET_PARAMS, new byte[0][]);
        new Logging().logging_Opted(null, 0, true, true, true, true, true, true, true, true, true,
                true, true, true, 7);
        assertArrayEquals(DriverRecords.logging(0x20, 0, 0, 0, 0, 0, 1, 0, 0, 0),
                DriverRecords.onlySent(LOGGING));
        assertTrue(logged("Logging not selected\n"));
        assertTrue(logged("SUCCESS FROM LOGGING"));
    }

    @Test
    void loggingDriverPresetsCombine() {
        FakeNl80211.answer(SET_PARAMS, new byte[0][]);
        new Logging().logging_Opted("/data/log", 1, false, true, false, true, true, true, false,
                false, false, false, false, false, 0);
        assertArrayEquals(DriverRecords.logging(0x27, 0x10763, 0x1D8, 0xE20, 0, 0, 0, 0, 0, 0),
                DriverRecords.onlySent(LOGGING));
    }

    @Test
    void loggingFirmwareAndSupplicant() {
        FakeNl80211.answer(SET_PARAMS, new byte[0][]);
        new Logging().logging_Opted("/data/log", 1, true, false, true, true, true, true, true,
                true, true, true, true, true, 100);
        // Driver presets are ignored without driver logging.
        assertArrayEquals(DriverRecords.logging(0x30, 0, 0, 0, 0, 0x241401, 1, 1, 100, 1),
                DriverRecords.onlySent(LOGGING));
        assertTrue(logged("The FIRMWARE log zones were enabled 2364417\n"));
        assertTrue(logged("The supplicant log zones were enabled 100\n"));
    }

    @Test
    void loggingDriverPresetsOneAtATime() {
        // Per argument b5 to b10 set alone: module bits, cfg80211, mac80211, wl18xx, ccx zones.
        int[][] expected = {
            {0x24, 0, 0, 0x1, 0},
            {0x27, 0x3, 0xC0, 0x220, 0},
            {0x27, 0x760, 0x100, 0x420, 0},
            {0x27, 0x10000, 0x18, 0x800, 0},
            {0x24, 0, 0, 0x2, 0},
            {0x60, 0, 0, 0, 0x3},
        };
        for (int i = 0; i < expected.length; ++i) {
            FakeNl80211.install(FAMILY);
            FakeNl80211.answer(SET_PARAMS, new byte[0][]);
            boolean[] b = new boolean[expected.length];
            b[i] = true;
            new Logging().logging_Opted("", 1, false, true, b[0], b[1], b[2], b[3], b[4], b[5],
                    false, false, false, false, 0);
            int[] e = expected[i];
            assertArrayEquals(DriverRecords.logging(e[0], e[1], e[2], e[3], e[4], 0, 0, 0, 0, 0),
                    DriverRecords.onlySent(LOGGING), "b" + (i + 5));
        }
    }

    @Test
    void loggingFirmwareZonesOneAtATime() {
        int[] expected = {0x41001, 0x401, 0x200001}; // b12, b13, b14 set alone
        for (int i = 0; i < expected.length; ++i) {
            FakeNl80211.install(FAMILY);
            FakeNl80211.answer(SET_PARAMS, new byte[0][]);
            boolean[] b = new boolean[expected.length];
            b[i] = true;
            new Logging().logging_Opted("", 1, false, false, false, false, false, false, false,
                    false, true, b[0], b[1], b[2], 0);
            assertArrayEquals(DriverRecords.logging(0x20, 0, 0, 0, 0, expected[i], 1, 1, 0, 0),
                    DriverRecords.onlySent(LOGGING), "b" + (i + 12));
            assertTrue(logged("The FIRMWARE log zones were enabled " + expected[i] + "\n"));
        }
    }

    @Test
    void loggingWiFiAndCcxPresets() {
        FakeNl80211.answer(SET_PARAMS, new byte[0][]);
        new Logging().logging_Opted("", 1, false, true, true, false, false, false, true, true,
                false, true, true, true, 0);
        assertArrayEquals(DriverRecords.logging(0x64, 0, 0, 0x3, 0x3, 0, 0, 0, 0, 0),
                DriverRecords.onlySent(LOGGING));
    }

    @Test
    void loggingSendFailure() {
        FakeNl80211.fail(SET_PARAMS, 22);
        new Logging().logging_Opted("", 0, false, false, false, false, false, false, false, false,
                false, false, false, false, 0);
        assertTrue(logged("FAILURE FROM LOGGING"));
    }
}
