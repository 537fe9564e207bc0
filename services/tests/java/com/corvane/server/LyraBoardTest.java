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

/** Board-dependent natives on a lyra unit (model 14): the lyra functions serve. */
class LyraBoardTest {
    private static final String WAKEUP = "/sys/kernel/wakeup/";
    private static final String LEDS = "/sys/devices/platform/leds-gpio/leds/";
    private static final String KEYPAD_LOCK = "/sys/devices/platform/omap/omap4-keypad/lock";
    private static final String TOUCH_LOCK =
            "/sys/devices/platform/omap/omap_i2c.3/i2c-3/3-0048/touch_lock";

    @BeforeAll
    static void lyraUnit() {
        Nodes.unit(14);
    }

    @Test
    void locksWriteTheirNodes() {
        Boards.assertLocks(KEYPAD_LOCK, TOUCH_LOCK);
    }

    @Test
    void wakeupSourcesByJavaConstant() {
        Boards.assertWakeupSupport(Set.of(Wakeup.TRIG_PISTOL, Wakeup.TRIG_FRONT));

        // The pistol-trigger source is the back trigger on this board.
        Nodes.set(WAKEUP + "trig_back", "0");
        DeviceManager.native_activate_wakeup(Wakeup.TRIG_PISTOL);
        assertEquals("1", DeviceRoot.read(WAKEUP + "trig_back"));
        assertTrue(DeviceManager.native_is_wakeup_active(Wakeup.TRIG_PISTOL));
        Nodes.set(WAKEUP + "trig_front", "1");
        DeviceManager.native_clear_wakeup(Wakeup.TRIG_FRONT);
        assertEquals("0", DeviceRoot.read(WAKEUP + "trig_front"));
        assertFalse(DeviceManager.native_is_wakeup_active(Wakeup.TRIG_FRONT));
        assertFalse(DeviceManager.native_is_wakeup_active(Wakeup.TRIG_LEFT));
    }

    @Test
    void unknownWakeupConstantChangesNothing() {
        Boards.assertUnknownWakeupChangesNothing(
                List.of(WAKEUP + "trig_back", WAKEUP + "trig_front"));
    }

    @Test
    void wakeupReasonsByRawId() {
        Boards.assertWakeupReasons(WAKEUP + "wakeup_reason");
    }

    /** Every LED is emulated: its brightness node, by Java constant; NOTIFICATION has none. */
    @Test
    void emulatedLedsByJavaConstant() {
        Map<Integer, String> nodes = Map.of(LED.GOODREAD, LEDS + "laser-green/brightness",
                LED.GLOW_MARK, LEDS + "glowmark/brightness", LED.IN_PROGRESS,
                LEDS + "laser-red/brightness");
        for (String node : nodes.values()) {
            Nodes.set(node, "0\n");
        }
        for (Map.Entry<Integer, String> led : nodes.entrySet()) {
            assertEquals(1, LedManagerService.native_set_led(led.getKey(), 0xFFFF0000));
            for (Map.Entry<Integer, String> other : nodes.entrySet()) {
                String expected = other.getKey().equals(led.getKey()) ? "255\n" : "0\n";
                assertEquals(expected, DeviceRoot.read(other.getValue()),
                        "set " + led.getKey() + ", node " + other.getValue());
            }
            assertEquals(1, LedManagerService.native_set_led(led.getKey(), 0));
            assertEquals("0\n", DeviceRoot.read(led.getValue()));
        }
        assertEquals(1, LedManagerService.native_set_led(LED.NOTIFICATION, 1));
        for (String node : nodes.values()) {
            assertEquals("0\n", DeviceRoot.read(node));
        }
        // Refused by the emulated engine: no LED for UNKNOWN, an on time below 20 ms.
        assertEquals(0, LedManagerService.native_blink_led(LED.UNKNOWN, 5, 100, 100, 1));
        assertEquals(0, LedManagerService.native_set_led(LED.UNKNOWN, 1));
        assertEquals(0, LedManagerService.native_blink_led(LED.GLOW_MARK, 3, 10, 100, 1));
    }

    @Test
    void triggers() {
        Boards.assertTriggers(Map.of(314, "/sys/kernel/trigger/trigger_back", 315,
                "/sys/kernel/trigger/trigger_front"));
    }
}
