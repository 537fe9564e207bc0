package com.corvane.server;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvane.definitions.Wakeup;
import com.corvane.testing.DeviceRoot;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.function.BooleanSupplier;
import java.util.function.Predicate;

/** Checks that hold on both boards, with each board's nodes. */
final class Boards {
    private static final int[] TRIGGER_KEYS = {310, 311, 314, 315, 0, 316};

    private Boards() {}

    static int constant(String javaClass, String name) {
        try {
            Class<?> c = Class.forName("com.corvane.definitions." + javaClass);
            return c.getField(name).getInt(null);
        } catch (ReflectiveOperationException e) {
            throw new AssertionError(e);
        }
    }

    /** Bytes as the ISO 8859-1 text DeviceRoot.read gives. */
    static String text(int[] bytes) {
        StringBuilder s = new StringBuilder();
        for (int b : bytes) {
            s.append((char) b);
        }
        return s.toString();
    }

    /** Each lock writes "1\n" or "0\n" to its node and reads it back; without the node it fails. */
    static void assertLocks(String keypadNode, String touchNode) {
        record Lock(String node, Predicate<Boolean> set, BooleanSupplier get) {}
        for (Lock lock : List.of(new Lock(keypadNode, DeviceManager::native_set_keyboard_lock,
                                         DeviceManager::native_get_keyboard_lock),
                     new Lock(touchNode, DeviceManager::native_set_touch_lock,
                             DeviceManager::native_get_touch_lock))) {
            Nodes.set(lock.node(), "0\n");
            assertTrue(lock.set().test(true), lock.node());
            assertEquals("1\n", DeviceRoot.read(lock.node()));
            assertTrue(lock.get().getAsBoolean(), lock.node());
            assertTrue(lock.set().test(false), lock.node());
            assertEquals("0\n", DeviceRoot.read(lock.node()));
            assertFalse(lock.get().getAsBoolean(), lock.node());
            Nodes.set(lock.node(), null);
            assertFalse(lock.set().test(true), lock.node());
            assertFalse(lock.get().getAsBoolean(), lock.node());
        }
    }

    /** Exactly the given Wakeup constants are supported wake-up sources. */
    static void assertWakeupSupport(Set<Integer> supported) {
        for (String name : Definitions.TABLES.get("Wakeup").constants()) {
            int constant = constant("Wakeup", name);
            assertEquals(supported.contains(constant),
                    DeviceManager.native_is_wakeup_supported(constant), name);
        }
    }

    /** UNKNOWN, and a value of no constant, reach no wake-up node. */
    static void assertUnknownWakeupChangesNothing(List<String> nodes) {
        for (String node : nodes) {
            Nodes.set(node, "0");
        }
        for (int constant : new int[] {Wakeup.UNKNOWN, 7}) {
            DeviceManager.native_activate_wakeup(constant);
            DeviceManager.native_clear_wakeup(constant);
            assertFalse(DeviceManager.native_is_wakeup_supported(constant));
            assertFalse(DeviceManager.native_is_wakeup_active(constant));
        }
        for (String node : nodes) {
            assertEquals("0", DeviceRoot.read(node), node);
        }
    }

    /** Raw reasons 1 to 12 give their constants; anything else UNKNOWN. */
    static void assertWakeupReasons(String reasonNode) {
        List<String> names = Definitions.TABLES.get("Wakeup").constants();
        for (int raw = 1; raw <= 12; raw++) {
            Nodes.set(reasonNode, raw + "\n");
            assertEquals(constant("Wakeup", names.get(raw)),
                    DeviceManager.native_get_wakeup_reason(), "raw " + raw);
        }
        for (String raw : new String[] {"0\n", "13\n", "-1\n", "x\n", null}) {
            Nodes.set(reasonNode, raw);
            assertEquals(Wakeup.UNKNOWN, DeviceManager.native_get_wakeup_reason(), "raw " + raw);
        }
    }

    /** The board's trigger keys and their enable nodes; every other key is refused. */
    static void assertTriggers(Map<Integer, String> nodes) {
        assertEquals(0, KeyRemapManagerService.native_getModifiersState());
        assertEquals(0, KeyRemapManagerService.native_getMultitapTimeout());
        for (int key : TRIGGER_KEYS) {
            String node = nodes.get(key);
            boolean present = node != null;
            if (present) {
                Nodes.set(node, "0");
            }
            String what = "key " + key;
            assertEquals(present, KeyRemapManagerService.native_isTriggerAvailable(key), what);
            assertEquals(present, KeyRemapManagerService.native_setTriggerState(key, true), what);
            assertEquals(present, KeyRemapManagerService.native_getTriggerState(key), what);
            if (present) {
                assertEquals("1", DeviceRoot.read(node));
                assertTrue(KeyRemapManagerService.native_setTriggerState(key, false));
                assertEquals("0", DeviceRoot.read(node));
                assertFalse(KeyRemapManagerService.native_getTriggerState(key));
                Nodes.set(node, null);
                assertFalse(KeyRemapManagerService.native_setTriggerState(key, true));
            }
        }
    }
}
