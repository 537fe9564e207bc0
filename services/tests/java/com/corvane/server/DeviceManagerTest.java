package com.corvane.server;

import static java.util.concurrent.TimeUnit.SECONDS;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.corvane.definitions.Battery;
import com.corvane.testing.DeviceRoot;
import com.corvane.testing.NativeLog;
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** DeviceManager natives that do not depend on the board: factory data, battery, modem. */
class DeviceManagerTest {
    private static final String FACTORY = Nodes.FACTORY;
    private static final String BATTERY = Nodes.BATTERY;

    @BeforeAll
    static void vegaUnit() {
        Nodes.unit(13);
    }

    @Test
    void keyboardTypeIsWrittenAsItsLow16Bits() {
        DeviceRoot.write(FACTORY + "keyboard_type", "0");
        DeviceManager.native_set_keyboard_type((1 << 16) + 3);
        assertEquals("3", DeviceRoot.read(FACTORY + "keyboard_type"));
        DeviceManager.native_set_keyboard_type(9);
        assertEquals("9", DeviceRoot.read(FACTORY + "keyboard_type"));
    }

    @Test
    void factoryTexts() {
        Nodes.set(FACTORY + "serial_number", "CV1234567890\n");
        Nodes.set(FACTORY + "product_number", "PN-0042\n");
        assertEquals("CV1234567890", DeviceManager.native_get_serial_number());
        assertEquals("PN-0042", DeviceManager.native_get_product_number());
        // At most 32 characters.
        Nodes.set(FACTORY + "serial_number", "0123456789abcdefghijklmnopqrstuvwxyz\n");
        assertEquals("0123456789abcdefghijklmnopqrstuv", DeviceManager.native_get_serial_number());
        // Bytes that are not modified UTF-8 arrive as '?'.
        Nodes.set(FACTORY + "serial_number", "SN\u00ff\u00e9-1\n");
        assertEquals("SN??-1", DeviceManager.native_get_serial_number());
        Nodes.set(FACTORY + "serial_number", null);
        Nodes.set(FACTORY + "product_number", "");
        assertEquals("", DeviceManager.native_get_serial_number());
        assertEquals("", DeviceManager.native_get_product_number());
        assertEquals("none", DeviceManager.native_get_device_image_path());
    }

    @Test
    void secureBootIsOffOnlyForRaw48() {
        String node = FACTORY + "secure_boot_type";
        for (String raw : new String[] {"49", "0", "1", null}) {
            Nodes.set(node, raw);
            assertTrue(DeviceManager.native_is_secure_boot(), "raw " + raw);
        }
        Nodes.set(node, "48");
        assertFalse(DeviceManager.native_is_secure_boot());
    }

    @Test
    void factoryDataError() {
        String node = FACTORY + "factory_error";
        Nodes.set(node, "0");
        assertFalse(DeviceManager.native_is_factory_data_error());
        Nodes.set(node, "1");
        assertTrue(DeviceManager.native_is_factory_data_error());
        Nodes.set(node, null);
        assertTrue(DeviceManager.native_is_factory_data_error());
    }

    @Test
    void batteryRecordWithTextsCutTo20Characters() {
        Nodes.set(BATTERY + "energy_full_design", "6600000\n");
        Nodes.set(BATTERY + "manufacturer", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\n");
        Nodes.set(BATTERY + "serial_number", "Li-Ion 0123456789abcdefgh\n");
        Nodes.set(BATTERY + "production_date", "2014-23\n");
        Battery.BatteryInfos infos = DeviceManager.native_get_battery_info();
        assertNotNull(infos);
        assertEquals(6600000, infos.capacity);
        assertEquals(0, infos.reserved0);
        assertEquals(0, infos.reserved1);
        assertEquals("ABCDEFGHIJKLMNOPQRST", infos.manufacturer);
        assertEquals("Li-Ion 0123456789abc", infos.serialNumber);
        assertEquals(23, infos.week);
        assertEquals(2014, infos.year);
    }

    @Test
    void batteryRecordOfAnUnreadableBattery() {
        for (String attribute : List.of("energy_full_design", "manufacturer", "serial_number",
                     "production_date")) {
            Nodes.set(BATTERY + attribute, null);
        }
        Battery.BatteryInfos infos = DeviceManager.native_get_battery_info();
        assertNotNull(infos);
        assertEquals(-1, infos.capacity);
        assertEquals("", infos.manufacturer);
        assertEquals("", infos.serialNumber);
        assertEquals(-1, infos.week);
        assertEquals(-1, infos.year);
    }

    @Test
    void modemIsOnOnlyForStatusOne() {
        assertFalse(DeviceManager.native_is_modem_on()); // unset
        DeviceRoot.setProperty("ril.rha.status", "1");
        assertTrue(DeviceManager.native_is_modem_on());
        DeviceRoot.setProperty("ril.rha.status", "10");
        assertFalse(DeviceManager.native_is_modem_on());
        DeviceRoot.setProperty("ril.rha.status", "0");
        assertFalse(DeviceManager.native_is_modem_on());
    }

    @Test
    void shutdownWithoutProcListDoesNothing() throws Exception {
        Nodes.removeTree("/proc");
        NativeLog.start();
        DeviceManager.native_shutdown_modem();
        assertEquals(List.of(new NativeLog.Line(NativeLog.DEBUG, "DeviceManager",
                             "get_pid_command /proc: No such file or directory")),
                NativeLog.lines());
    }

    /**
     * End to end: the radio daemon stand-in powers its simulated modem on through the modem
     * power adaptation; the shutdown signal makes the adaptation power it off again. The daemon
     * is this test's own child and cannot end before the signal comes, so the one pid of the
     * fake /proc is never another process of the host.
     */
    @Test
    void shutdownPowersTheModemOffThroughTheRadioDaemon() throws Exception {
        int uid = (Integer) Files.getAttribute(Path.of("/proc/self"), "unix:uid");
        assumeTrue(uid == 0 || uid == 1001, "needs to run as root or radio");
        ProcessBuilder builder = new ProcessBuilder(ServersProbe.rild());
        builder.environment().put("CV_VIRTUAL_CLOCK", "1");
        Process daemon = builder.start();
        try (BufferedReader out = new BufferedReader(
                     new InputStreamReader(daemon.getInputStream(), StandardCharsets.UTF_8))) {
            assertEquals("ready powered:1", out.readLine());
            assertTrue(DeviceManager.native_is_modem_on());
            Path entry = DeviceRoot.path("/proc/" + daemon.pid());
            Files.createDirectories(entry.getParent());
            Files.createSymbolicLink(entry, Path.of("/proc/" + daemon.pid()));
            NativeLog.start();

            DeviceManager.native_shutdown_modem();

            assertTrue(daemon.waitFor(30, SECONDS), "the daemon did not shut down");
            assertEquals(0, daemon.exitValue());
            assertEquals("shut down", out.readLine());
            assertTrue(NativeLog.contains(NativeLog.DEBUG, "DeviceManager",
                    "shutdownModem pid:" + daemon.pid() + " - signal:18"));
            assertEquals("0", DeviceRoot.property("ril.rha.status"));
            assertFalse(DeviceManager.native_is_modem_on());
        } finally {
            daemon.destroyForcibly();
        }
    }
}
