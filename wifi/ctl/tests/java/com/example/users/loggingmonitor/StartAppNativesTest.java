package com.example.users.loggingmonitor;

import static com.corvane.wifi.DriverRecords.FAMILY;
import static com.corvane.wifi.DriverRecords.LOGGING;
import static com.corvane.wifi.DriverRecords.ROAMING;
import static com.corvane.wifi.DriverRecords.SET_PARAMS;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvane.testing.FakeNl80211;
import com.corvane.testing.NativeLog;
import com.corvane.wifi.DriverRecords;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class StartAppNativesTest {
    @BeforeEach
    void freshDriver() {
        FakeNl80211.install(FAMILY);
        FakeNl80211.answer(SET_PARAMS, new byte[0][]);
        NativeLog.start();
    }

    @Test
    void loggingNotSelected() {
        new StartApp().logging_Opted(null, 0, false, false, false, false, false, false, false,
                false, false, false, false, false, 0);
        assertArrayEquals(DriverRecords.logging(0x20, 0, 0, 0, 0, 0, 1, 0, 0, 0),
                DriverRecords.onlySent(LOGGING));
        assertTrue(NativeLog.contains(NativeLog.ERROR, "JNI_DEBUG_LOG", "SUCCESS FROM LOGGING"));
    }

    @Test
    void roamingWithChannels() {
        new StartApp().roaming_Params_update(-95, "1,6,11", 25, 0, 15, 10, 25, 9, false, false);
        byte[] sent = DriverRecords.onlySent(ROAMING);
        assertArrayEquals(
                DriverRecords.roaming(sent, 0x3FF, -95, 0, 10, 25, 15, 25, 9, 0, 0, 1, 6, 11),
                sent);
    }

    @Test
    void rejectedRoaming() {
        new StartApp().roaming_Params_update(-70, null, 7, 2, 10, 12, 15, 3, true, false);
        assertTrue(NativeLog.contains(NativeLog.ERROR, "JNI_DEBUG_LOG", "FAILURE FROM ROAMING"));
    }
}
