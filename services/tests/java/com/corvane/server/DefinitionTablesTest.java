package com.corvane.server;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.corvane.definitions.Battery;
import com.corvane.definitions.Boot;
import com.corvane.definitions.DeviceID;
import com.corvane.definitions.GPS;
import com.corvane.definitions.GSM;
import com.corvane.definitions.HardwareRevision;
import com.corvane.definitions.Keyboard;
import com.corvane.definitions.Reader;
import com.corvane.definitions.WIFI;
import java.util.ArrayList;
import java.util.List;
import java.util.function.IntSupplier;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/** The constant tables and the raw codes of factory data as the DeviceManager natives answer. */
class DefinitionTablesTest {
    private static final String FACTORY = Nodes.FACTORY;
    private static final String MISSING = null;

    @BeforeAll
    static void lyraUnit() {
        Nodes.unit(14);
    }

    @Test
    void everyTableElementHoldsItsJavaConstant() throws Exception {
        DeviceManager.native_get_boot_type(); // loads the library
        for (Definitions.Table t : Definitions.TABLES.values()) {
            assertArrayEquals(t.javaValues(), ServersProbe.table(t.name(), t.constants().size()),
                    t.name());
        }
        assertEquals(Battery.NICD, ServersProbe.table("mBatteryType", 5)[3]);
    }

    /** One factory-data value (null: no file) and the constant the native answers for it. */
    private record Row(String file, String raw, IntSupplier nativeCall, int expected) {}

    private static void check(List<Row> rows) {
        List<Executable> checks = new ArrayList<>();
        for (Row row : rows) {
            Nodes.set(row.file(), row.raw());
            int answer = row.nativeCall().getAsInt();
            checks.add(() -> assertEquals(row.expected(), answer, row.file() + " = " + row.raw()));
        }
        assertAll(checks);
    }

    @Test
    void readerCodes() {
        String f = FACTORY + "reader_type";
        IntSupplier n = DeviceManager::native_get_reader_type;
        check(List.of(new Row(f, "4", n, Reader.SE4500), new Row(f, "6", n, Reader.QUARZO),
                new Row(f, "7", n, Reader.QUARZO2), new Row(f, "8", n, Reader.FERROX),
                new Row(f, "9", n, Reader.QUARZO_RED), new Row(f, "10", n, Reader.QUARZO2_RED),
                new Row(f, "15", n, Reader.ZIRRA), new Row(f, "240", n, Reader.ZIRRA),
                new Row(f, "18", n, Reader.QUARZO2_CV), new Row(f, "5", n, Reader.UNKNOWN),
                new Row(f, "0", n, Reader.UNKNOWN), new Row(f, MISSING, n, Reader.UNKNOWN)));
    }

    @Test
    void radioCodes() {
        String wifi = FACTORY + "wifi_type";
        IntSupplier w = DeviceManager::native_get_WIFI_type;
        String gps = FACTORY + "gps_type";
        IntSupplier g = DeviceManager::native_get_GPS_type;
        String gsm = FACTORY + "gsm_type";
        IntSupplier m = DeviceManager::native_get_GSM_type;
        check(List.of(new Row(wifi, "1", w, WIFI.WL127X), new Row(wifi, "2", w, WIFI.WL128X),
                new Row(wifi, "3", w, WIFI.WL18XX_OLD), new Row(wifi, "4", w, WIFI.WL18XX_SISO),
                new Row(wifi, "5", w, WIFI.WL18XX_MIMO),
                new Row(wifi, "6", w, WIFI.WL18XX_MIMO_LYRA),
                new Row(wifi, "9", w, WIFI.WL18XX_MIMO_RIGEL), new Row(wifi, "7", w, WIFI.UNKNOWN),
                new Row(wifi, MISSING, w, WIFI.UNKNOWN), new Row(gps, "3", g, GPS.UBLOX),
                new Row(gps, "1", g, GPS.UNKNOWN), new Row(gps, MISSING, g, GPS.UNKNOWN),
                new Row(gsm, "1", m, GSM.PH8), new Row(gsm, "3", m, GSM.UNKNOWN),
                new Row(gsm, MISSING, m, GSM.UNKNOWN)));
    }

    @Test
    void keyboardCodes() {
        Nodes.unit(14); // the keyboard is not read on model 13
        String f = FACTORY + "keyboard_type";
        IntSupplier n = DeviceManager::native_get_keyboard_type;
        check(List.of(new Row(f, "2", n, Keyboard.LYRA_FULLALPHA),
                new Row(f, "3", n, Keyboard.LYRA_ALPHA), new Row(f, "4", n, Keyboard.LYRA_NUMERIC),
                new Row(f, "5", n, Keyboard.RIGEL_FULLALPHA),
                new Row(f, "6", n, Keyboard.RIGEL_NUMERIC_F1F5),
                new Row(f, "7", n, Keyboard.RIGEL_NUMERIC_F1F11),
                new Row(f, "8", n, Keyboard.LYRA_FULLALPHA_TERMINAL),
                new Row(f, "9", n, Keyboard.LYRA_ALPHA_TERMINAL),
                new Row(f, "1", n, Keyboard.UNKNOWN), new Row(f, MISSING, n, Keyboard.UNKNOWN)));
    }

    @Test
    void hardwareRevisionCodes() {
        String f = FACTORY + "hardware_rev";
        IntSupplier n = DeviceManager::native_get_hardware_revision;
        List<Row> rows = new ArrayList<>();
        int[] es = {HardwareRevision.ES0, HardwareRevision.ES1, HardwareRevision.ES2,
            HardwareRevision.ES3, HardwareRevision.ES4, HardwareRevision.ES5, HardwareRevision.ES6,
            HardwareRevision.ES7, HardwareRevision.ES8, HardwareRevision.ES9};
        for (int raw = 0; raw < es.length; raw++) {
            rows.add(new Row(f, Integer.toString(raw), n, es[raw]));
        }
        rows.add(new Row(f, "10", n, HardwareRevision.UNKNOWN));
        rows.add(new Row(f, "3130", n, HardwareRevision.ES0)); // the library's workaround
        rows.add(new Row(f, MISSING, n, HardwareRevision.UNKNOWN)); // 4096
        check(rows);
    }

    @Test
    void deviceModelCodes() {
        String f = FACTORY + "device_id";
        IntSupplier n = DeviceManager::native_get_device_model_id;
        check(List.of(new Row(f, "12", n, DeviceID.DENEB), new Row(f, "13", n, DeviceID.VEGA),
                new Row(f, "14", n, DeviceID.LYRA), new Row(f, "15", n, DeviceID.RIGEL),
                new Row(f, "17", n, DeviceID.ALTAIR), new Row(f, "16", n, -1),
                new Row(f, MISSING, n, -1)));
    }

    @Test
    void batteryChemistryAndBootCodes() {
        String f = Nodes.BATTERY + "serial_number";
        IntSupplier n = DeviceManager::native_get_battery_type;
        check(List.of(new Row(f, "Li-poly 1234", n, Battery.LIPOLI),
                new Row(f, "Li-Ion 1234", n, Battery.LIION), new Row(f, "NiCd", n, Battery.NICD),
                new Row(f, "NiMH-7", n, Battery.NIMH), new Row(f, "Li-ion", n, Battery.UNKNOWN),
                new Row(f, MISSING, n, Battery.UNKNOWN)));
        assertEquals(Boot.UNKNOWN, DeviceManager.native_get_boot_type());
    }

    @Test
    void rawValuesPassThrough() {
        String bluetooth = FACTORY + "bluetooth_type";
        IntSupplier b = DeviceManager::native_get_bluetooth_type;
        String version = FACTORY + "version";
        IntSupplier v = DeviceManager::native_get_factory_version;
        String revision = FACTORY + "factory_revision";
        IntSupplier r = DeviceManager::native_get_factory_revision;
        check(List.of(new Row(bluetooth, "7", b, 7), new Row(bluetooth, MISSING, b, 0),
                new Row(FACTORY + "country_id", "39", DeviceManager::native_get_country_id, 39),
                new Row(version, "3", v, 3), new Row(version, MISSING, v, -1),
                new Row(revision, "5", r, 5), new Row(revision, MISSING, r, -1)));
    }
}
