package com.corvane.wifi;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import com.corvane.testing.FakeNl80211;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;

/** The parameter records as the driver receives them (command 134), written from their layout. */
public final class DriverRecords {
    public static final int FAMILY = 28;
    public static final int SET_PARAMS = 134;
    public static final int LOGGING = 247;
    public static final int ROAMING = 248;

    private DriverRecords() {}

    /** The 44-byte logging record; priorities 0, supplicant_enable last. */
    public static byte[] logging(int modules, int cfg80211, int mac80211, int wl18xx, int ccx,
            int firmware, int loggerType, int loggerState, int supplicantZones,
            int supplicantEnable) {
        ByteBuffer b = ByteBuffer.allocate(44).order(ByteOrder.LITTLE_ENDIAN);
        b.putInt(0, modules).putInt(4, cfg80211).putInt(8, mac80211).putInt(12, wl18xx);
        b.putInt(16, ccx).putInt(20, firmware).putInt(28, loggerType).putInt(32, loggerState);
        b.putInt(36, supplicantZones).put(40, (byte) supplicantEnable);
        return b.array();
    }

    /**
     * The 444-byte roaming record; the text's address (offset 36) is taken from `sent`, which
     * must hold an address exactly when the record names a text.
     */
    public static byte[] roaming(byte[] sent, int flags, int rssiLevel, int dataRate, int txRetry,
            int stickiness, int scanInterval, int rssiDifference, int timeToDefer, int ccx,
            int tkip, int... channels) {
        ByteBuffer b = ByteBuffer.allocate(444).order(ByteOrder.LITTLE_ENDIAN);
        b.putInt(0, flags).putInt(4, rssiLevel).putInt(8, dataRate).putInt(12, txRetry);
        b.putInt(16, stickiness).putInt(20, scanInterval).putInt(24, channels.length);
        b.putInt(28, rssiDifference).putInt(32, timeToDefer);
        b.putInt(36, ByteBuffer.wrap(sent).order(ByteOrder.LITTLE_ENDIAN).getInt(36));
        b.put(40, (byte) ccx).put(41, (byte) tkip);
        for (int i = 0; i < channels.length; ++i) {
            b.putInt(44 + 4 * i, channels[i]);
        }
        return b.array();
    }

    /** The record of attribute attr in the only request of command 134. */
    public static byte[] onlySent(int attr) {
        byte[][] requests = FakeNl80211.requests(SET_PARAMS);
        assertEquals(1, requests.length);
        byte[] record = FakeNl80211.attribute(requests[0], attr);
        assertNotNull(record);
        return record;
    }

    /** The text address slot of a sent roaming record. */
    public static int textAddress(byte[] record) {
        return ByteBuffer.wrap(record).order(ByteOrder.LITTLE_ENDIAN).getInt(36);
    }
}
