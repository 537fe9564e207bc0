package com.corvane.server;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvane.definitions.LED;
import com.corvane.definitions.Wakeup;
import com.corvane.testing.DeviceRoot;
import java.util.List;
import java.util.Map;
import java.util.Set;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** Board-dependent natives on a vega unit (model 13): the vega functions serve. */
class VegaBoardTest {
    private static final String HWACTL = "/sys/devices/platform/hwactl/";
    private static final String MSP430 = "/sys/bus/i2c/drivers/msp430/4-000b/msp430_led";
    private static final String KEYPAD_LOCK = "/sys/devices/platform/gpio-keys/lock";
    private static final String TOUCH_LOCK =
            "/sys/devices/platform/omap/omap_i2c.4/i2c-4/4-0024/touch_lock";

    @BeforeAll
    static void vegaUnit() {
        Nodes.unit(13);
    }

    @Test
    void locksWriteTheirNodes() {
        Boards.assertLocks(KEYPAD_LOCK, TOUCH_LOCK);
    }

    @Test
    void wakeupSourcesByJavaConstant() {
        Boards.assertWakeupSupport(Set.of(Wakeup.TRIG_LEFT, Wakeup.TRIG_RIGHT, Wakeup.TRIG_FRONT));

        Nodes.set(HWACTL + "trig_left", "0");
        DeviceManager.native_activate_wakeup(Wakeup.TRIG_LEFT);
        assertEquals("1", DeviceRoot.read(HWACTL + "trig_left"));
        assertTrue(DeviceManager.native_is_wakeup_active(Wakeup.TRIG_LEFT));
        DeviceManager.native_clear_wakeup(Wakeup.TRIG_LEFT);
        assertEquals("0", DeviceRoot.read(HWACTL + "trig_left"));
        assertFalse(DeviceManager.native_is_wakeup_active(Wakeup.TRIG_LEFT));

        // Not supported, but the node is still written.
        Nodes.set(HWACTL + "trig_pistol", "0");
        DeviceManager.native_activate_wakeup(Wakeup.TRIG_PISTOL);
        assertEquals("1", DeviceRoot.read(HWACTL + "trig_pistol"));
    }

    @Test
    void unknownWakeupConstantChangesNothing() {
        Boards.assertUnknownWakeupChangesNothing(List.of(HWACTL + "power_key", HWACTL + "rtc_alarm",
                HWACTL + "power_in", HWACTL + "trig_left", HWACTL + "trig_right",
                HWACTL + "trig_pistol", HWACTL + "trig_front", HWACTL + "wifi_wakeup",
                HWACTL + "wwan_wakeup", "/sys/bus/usb/devices/usb1/power/wakeup",
                "/sys/bus/usb/devices/usb2/power/wakeup",
                "/sys/bus/i2c/drivers/cyttsp5_i2c_adapter/4-0024/power/wakeup"));
    }

    @Test
    void wakeupReasonsByRawId() {
        Boards.assertWakeupReasons(HWACTL + "wakeup_reason");
    }

    /** MSP430 set packets by Java constant: 06 02 FF, in progress, good-read, notification. */
    @Test
    void msp430LedsByJavaConstant() {
        Map<Integer, int[]> packets = Map.of(
                LED.GOODREAD, new int[] {0x06, 0x02, 0xFF, 0x00, 0xFF, 0x00},
                LED.NOTIFICATION, new int[] {0x06, 0x02, 0xFF, 0x00, 0x00, 0xFF},
                LED.IN_PROGRESS, new int[] {0x06, 0x02, 0xFF, 0xFF, 0x00, 0x00},
                LED.UNKNOWN, new int[] {0x06, 0x02, 0xFF, 0x00, 0x00, 0x00});
        for (Map.Entry<Integer, int[]> p : packets.entrySet()) {
            Nodes.set(MSP430, "");
            assertEquals(1, LedManagerService.native_set_led(p.getKey(), 0xFF00FF00));
            assertEquals(Boards.text(p.getValue()), DeviceRoot.read(MSP430), "LED " + p.getKey());
        }

        Nodes.set(MSP430, "");
        assertEquals(1, LedManagerService.native_blink_led(LED.NOTIFICATION, 3, 500, 250, 1));
        assertEquals(Boards.text(new int[] {0x07, 0x02, 0x00, 0x03, 0x01, 0xF4, 0x00, 0xFA, 0xFF,
                             0x00, 0x00, 0xFF}),
                DeviceRoot.read(MSP430));

        Nodes.set(MSP430, null);
        assertEquals(0, LedManagerService.native_set_led(LED.NOTIFICATION, 1));
    }

    @Test
    void glowMarkIsTheEmulatedLed() {
        Nodes.set(HWACTL + "glowmark_en", "0\n");
        Nodes.set(MSP430, "");
        assertEquals(1, LedManagerService.native_set_led(LED.GLOW_MARK, 0xFFFFFFFF));
        assertEquals("1\n", DeviceRoot.read(HWACTL + "glowmark_en"));
        assertEquals("", DeviceRoot.read(MSP430));
        // The emulated engine refuses an on time below 20 ms.
        assertEquals(0, LedManagerService.native_blink_led(LED.GLOW_MARK, 3, 10, 100, 1));
        assertEquals(1, LedManagerService.native_set_led(LED.GLOW_MARK, 0));
        assertEquals("0\n", DeviceRoot.read(HWACTL + "glowmark_en"));
    }

    @Test
    void triggers() {
        Boards.assertTriggers(Map.of(310, HWACTL + "trigger_left", 311, HWACTL + "trigger_right",
                315, HWACTL + "trigger_front"));
    }
}
