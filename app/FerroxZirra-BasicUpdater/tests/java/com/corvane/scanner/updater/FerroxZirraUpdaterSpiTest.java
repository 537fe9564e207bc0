package com.corvane.scanner.updater;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvane.testing.DeviceRoot;
import com.corvane.testing.FakeScanEngine;
import com.corvane.testing.NativeLog;
import com.corvane.testing.VirtualClock;
import java.nio.charset.StandardCharsets;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/**
 * Updates and version checks over the SPI engine (reader type 15, /dev/spidev2.0), which runs
 * its application "1.2.3": the rules are checked against it. One JVM, library and engine; the
 * silent engine comes last, since the session then stays in recovery mode.
 */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class FerroxZirraUpdaterSpiTest {
    private static final String TAG = FerroxZirraUpdaterSerialTest.TAG;
    private static final int SW_APP_VERSION = 152;
    private static final String BELOW_2 =
            "<Condition><Statement>SwAppVersion</Statement><Operation>&lt;</Operation>"
            + "<Value>2.0.0</Value></Condition>";
    private static final String IS_9 =
            "<Condition><Statement>SwAppVersion</Statement><Operation>==</Operation>"
            + "<Value>9.9.9</Value></Condition>";

    private final FerroxZirraUpdater updater = new FerroxZirraUpdater();

    @BeforeAll
    static void installEngine() {
        VirtualClock.enable();
        DeviceRoot.write("/sys/devices/platform/factory_data/factory_data_reader_type", "15\n");
        FakeScanEngine.installSpi(7);
        FakeScanEngine.setProperty(SW_APP_VERSION, "1.2.3".getBytes(StandardCharsets.US_ASCII));
    }

    @BeforeEach
    void initialize() {
        NativeLog.start();
        assertTrue(updater.native_initialize(updater));
    }

    /** A package of the updater and the application for engines meeting `condition`. */
    private static String packageWhere(String condition) {
        return UpdatePackages.write("/data/fz/spi.zip", FerroxZirraUpdaterSerialTest.UPDATER,
                FerroxZirraUpdaterSerialTest.APPLICATION,
                UpdatePackages.metadata(condition, "upd.bin", "app.bin"));
    }

    @Test
    @Order(1)
    void versionIsComparedOverItsOwnLength() {
        assertEquals(0, updater.native_isUpdateRequired("1.2.3-beta"));
        assertTrue(updater.native_isUpdateRequired("1.2.4") > 0);
        assertTrue(updater.native_isUpdateRequired("1.2.2") < 0);
        assertTrue(NativeLog.contains(NativeLog.DEBUG, TAG, "GOT: 1.2.3 - 1.2.2"));
    }

    @Test
    @Order(2)
    void updatesWhenTheRuleHolds() {
        assertTrue(updater.native_updateScanEngine(packageWhere(BELOW_2)));
        assertArrayEquals(FerroxZirraUpdaterSerialTest.UPDATER, FakeScanEngine.image(1));
        assertArrayEquals(FerroxZirraUpdaterSerialTest.APPLICATION, FakeScanEngine.image(2));
        assertEquals(8, updater.progress.size());
        assertTrue(updater.native_deInitialize());
        assertEquals("power 1", FerroxZirraUpdaterSerialTest.lastPower());
    }

    /**
     * The labels of a file type in the transfer reports and in the error of a failed block (the
     * second detail): the application entry is given each type in turn.
     */
    @Test
    @Order(3)
    void reportsNameTheFileTypeWithItsLabels() {
        String unknown = "Unable to recognize the transferring file type: ";
        String[][] cases = {
            // FileType, transfer label, error label
            {"Bootloader", "Bootloader: ", "Bootloader"},
            {"Updater", "Updater: ", "Updater"},
            {"Application", "Application: ", "Application"},
            {"Configuration", "Configuration: ", "Configuration"},
            {"Launcher", "Launcher: ", "Launcher: "},
            {"Cpld", "CPLD: ", "CPLD: "},
            {"Motor", "Motor: ", "Motor: "},
            {"105", unknown, " " + unknown},
        };
        for (String[] c : cases) {
            String path = UpdatePackages.write("/data/fz/spi.zip",
                    FerroxZirraUpdaterSerialTest.UPDATER, FerroxZirraUpdaterSerialTest.APPLICATION,
                    UpdatePackages.metadataTyped(c[0], "", "upd.bin", "app.bin"));
            NativeLog.start();
            // The updater goes in 3 blocks: the 4th is the application's first.
            FakeScanEngine.fault(FakeScanEngine.TRANSFER_WRITE, FakeScanEngine.REFUSE, 4, 1);
            assertTrue(updater.native_updateScanEngine(path), c[0]);
            List<String> errors = NativeLog.lines().stream()
                    .filter(l -> l.priority() == NativeLog.ERROR && l.tag().equals(TAG))
                    .map(NativeLog.Line::text)
                    .toList();
            assertEquals(List.of("Error while transferring " + c[2] + " - Restarting..."), errors,
                    c[0]);
            List<String> transfers = NativeLog.lines().stream()
                    .filter(l -> l.priority() == NativeLog.DEBUG && l.tag().equals(TAG)
                            && l.text().startsWith("Transferring "))
                    .map(NativeLog.Line::text)
                    .toList();
            // After the updater's 100: the application's first and last reports.
            int first = transfers.indexOf("Transferring Updater: 100 - 960") + 1;
            assertTrue(first > 0 && first < transfers.size(), c[0]);
            assertEquals("Transferring " + c[1] + "0 - 960", transfers.get(first), c[0]);
            assertEquals("Transferring " + c[1] + "100 - 960", transfers.get(transfers.size() - 1),
                    c[0]);
        }
    }

    @Test
    @Order(4)
    void rulesMatchingNothingEndQuietly() {
        int before = FakeScanEngine.log().length;
        assertFalse(updater.native_updateScanEngine(packageWhere(IS_9)));
        assertTrue(NativeLog.lines().stream().noneMatch(
                l -> l.tag().equals(TAG) && l.priority() >= NativeLog.INFO));
        assertFalse(java.util.Arrays.asList(FakeScanEngine.log())
                .subList(before, FakeScanEngine.log().length).contains("restart"));
        assertTrue(updater.progress.isEmpty());
    }

    @Test
    @Order(5)
    void silentEngineNeedsAnUpdate() {
        FakeScanEngine.fault(FakeScanEngine.OPEN, FakeScanEngine.SILENT, 1, 1000);
        FakeScanEngine.fault(FakeScanEngine.GET_PROPERTY, FakeScanEngine.SILENT, 1, 1000);
        assertEquals(1, updater.native_isUpdateRequired("1.2.3"));
    }
}
