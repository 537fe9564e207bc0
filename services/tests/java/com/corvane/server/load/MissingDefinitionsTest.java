package com.corvane.server.load;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.corvane.testing.DeviceRoot;
import com.corvane.testing.NativeLog;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import org.junit.jupiter.api.Test;

/**
 * The library loaded by services whose class loader lacks the definition classes Keyboard and
 * Battery: the other tables fill, every native registers, the battery record is null.
 */
class MissingDefinitionsTest {
    private static final Set<String> HIDDEN =
            Set.of("com.corvane.definitions.Keyboard", "com.corvane.definitions.Battery");

    /** Defines the fixtures itself, child first, and does not know the hidden classes. */
    private static final class HidingLoader extends ClassLoader {
        HidingLoader() {
            super(MissingDefinitionsTest.class.getClassLoader());
        }

        private static boolean own(String name) {
            return name.startsWith("com.corvane.definitions.")
                    || name.equals("com.corvane.server.DeviceManager")
                    || name.equals("com.corvane.server.LedManagerService")
                    || name.equals("com.corvane.server.KeyRemapManagerService")
                    || name.equals("com.corvane.server.ServersProbe");
        }

        @Override
        protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
            if (HIDDEN.contains(name)) {
                throw new ClassNotFoundException(name);
            }
            if (!own(name)) {
                return super.loadClass(name, resolve);
            }
            synchronized (getClassLoadingLock(name)) {
                Class<?> c = findLoadedClass(name);
                if (c == null) {
                    String file = name.replace('.', '/') + ".class";
                    try (InputStream in = getParent().getResourceAsStream(file)) {
                        if (in == null) {
                            throw new ClassNotFoundException(name);
                        }
                        byte[] bytes = in.readAllBytes();
                        c = defineClass(name, bytes, 0, bytes.length);
                    } catch (IOException e) {
                        throw new ClassNotFoundException(name, e);
                    }
                }
                if (resolve) {
                    resolveClass(c);
                }
                return c;
            }
        }
    }

    private static Object call(Class<?> c, String name, Class<?>[] types, Object... args)
            throws ReflectiveOperationException {
        Method m = c.getDeclaredMethod(name, types);
        m.setAccessible(true);
        return m.invoke(null, args);
    }

    private static int[] table(Class<?> probe, String name, int length) throws Exception {
        return (int[]) call(probe, "table", new Class<?>[] {String.class, int.class}, name, length);
    }

    private static Object zero(Class<?> type) {
        return type == boolean.class ? (Object) false : (Object) 0;
    }

    @Test
    void otherTablesFillAndEveryNativeRegisters() throws Exception {
        DeviceRoot.write("/sys/devices/platform/factory_data/factory_data_device_id", "14");
        DeviceRoot.write("/sys/devices/platform/factory_data/factory_data_keyboard_type", "2");
        DeviceRoot.write("/sys/devices/platform/factory_data/factory_data_reader_type", "8");
        ClassLoader loader = new HidingLoader();
        assertThrows(ClassNotFoundException.class,
                () -> Class.forName("com.corvane.definitions.Keyboard", false, loader));
        NativeLog.start();
        Class<?> deviceManager = Class.forName("com.corvane.server.DeviceManager", true, loader);
        // Nothing pending from the failed look-ups, nothing logged for them.
        assertEquals(List.of(), NativeLog.lines().stream()
                                        .filter(l -> !l.tag().equals("libdevicetamarind"))
                                        .toList());

        Class<?> probe = Class.forName("com.corvane.server.ServersProbe", true, loader);
        assertArrayEquals(new int[9], table(probe, "mKeyboardType", 9));
        assertArrayEquals(new int[5], table(probe, "mBatteryType", 5));
        Class<?> reader = Class.forName("com.corvane.definitions.Reader", true, loader);
        assertEquals(reader.getField("FERROX").getInt(null),
                table(probe, "mReaderType", 9)[4]);
        Class<?> model = Class.forName("com.corvane.definitions.DeviceID", true, loader);
        assertEquals(model.getField("SPICA_TABLET_VEGA").getInt(null),
                table(probe, "mDeviceIDType", 6)[5]);

        // A code of a class that was not found translates to the table's 0.
        assertEquals(0, call(deviceManager, "native_get_keyboard_type", new Class<?>[0]));
        assertEquals(reader.getField("FERROX").getInt(null),
                call(deviceManager, "native_get_reader_type", new Class<?>[0]));
        assertNull(call(deviceManager, "native_get_battery_info", new Class<?>[0]));

        // Every native of the three services is bound: none throws UnsatisfiedLinkError.
        List<String> called = new ArrayList<>();
        for (String service : List.of("DeviceManager", "LedManagerService",
                     "KeyRemapManagerService")) {
            Class<?> c = Class.forName("com.corvane.server." + service, true, loader);
            for (Method m : c.getDeclaredMethods()) {
                if (!Modifier.isNative(m.getModifiers())) {
                    continue;
                }
                Object[] args = new Object[m.getParameterCount()];
                for (int i = 0; i < args.length; i++) {
                    args[i] = zero(m.getParameterTypes()[i]);
                }
                m.setAccessible(true);
                m.invoke(null, args);
                called.add(m.getName());
            }
        }
        assertEquals(31 + 2 + 7, called.size(), called.toString());
    }
}
