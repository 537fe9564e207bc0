package com.corvane.scanner.updater;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.corvane.testing.DeviceRoot;
import com.corvane.testing.FakeScanEngine;
import com.corvane.testing.NativeLog;
import com.corvane.testing.VirtualClock;
import java.io.FileOutputStream;
import java.lang.ref.WeakReference;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Whole updates from Java over the serial engine (reader type 8, /dev/ttyO3); the tests of the
 * class share one JVM, library and engine. The serial engine is powered into its bootloader, so
 * the session runs in recovery mode: the first rule applies and no version can be read.
 */
class FerroxZirraUpdaterSerialTest {
    static final String TAG = "CV-LowFerroxZirraUpdater";
    static final String NATIVES = "com_corvane_scanner_updater_FerroxZirraUpdater";
    static final byte[] UPDATER = UpdatePackages.pattern(300, 1);
    static final byte[] APPLICATION = UpdatePackages.pattern(640, 2);

    private final FerroxZirraUpdater updater = new FerroxZirraUpdater();

    @BeforeAll
    static void installEngine() {
        VirtualClock.enable();
        DeviceRoot.write("/sys/devices/platform/factory_data/factory_data_reader_type", "8\n");
        FakeScanEngine.installSerial();
    }

    @BeforeEach
    void startLog() {
        NativeLog.start();
    }

    static String lastPower() {
        List<String> log = Arrays.asList(FakeScanEngine.log());
        return log.stream().filter(l -> l.startsWith("power ")).reduce((a, b) -> b).orElse("");
    }

    /** Located messages without their source line. */
    static boolean located(int priority, String file, String label, String text) {
        return NativeLog.lines().stream().anyMatch(l -> l.priority() == priority
                && l.tag().equals(TAG) && l.text().matches(
                        java.util.regex.Pattern.quote(file) + ":\\d+ "
                                + java.util.regex.Pattern.quote(label + " - " + text)));
    }

    static String updatePackage() {
        return UpdatePackages.write("/data/fz/update.zip", UPDATER, APPLICATION,
                UpdatePackages.metadata("", "upd.bin", "app.bin"));
    }

    @Test
    void updatesTheEngineAndReportsProgress() {
        String path = updatePackage();
        assertTrue(updater.native_initialize(updater));
        assertTrue(updater.native_updateScanEngine(path));

        assertArrayEquals(UPDATER, FakeScanEngine.image(1));
        assertArrayEquals(APPLICATION, FakeScanEngine.image(2));
        assertTrue(Arrays.asList(FakeScanEngine.log()).contains("Execute 1"));
        int[][] expected = {{0, 960}, {100, 960}, {0, 960}, {20, 960}, {40, 960}, {60, 960},
                {80, 960}, {100, 960}};
        assertArrayEquals(expected, updater.progress.toArray(new int[0][]));
        assertTrue(NativeLog.contains(NativeLog.DEBUG, TAG, "Transferring Application: 40 - 960"));
        assertTrue(NativeLog.contains(NativeLog.DEBUG, TAG, "FW path: " + path));
        assertTrue(NativeLog.contains(NativeLog.INFO, TAG, "Update successful"));
        assertTrue(NativeLog.contains(NativeLog.INFO, TAG, "Synchronizing with bootloader..."));

        assertTrue(updater.native_deInitialize());
        assertTrue(updater.native_deInitialize());
        assertEquals("power 1", lastPower());
    }

    @Test
    void throwingProgressDoesNotStopTheUpdate() {
        String path = updatePackage();
        FerroxZirraUpdater throwing = new FerroxZirraUpdater() {
            @Override
            protected void updateProgress(int percent, int total) {
                super.updateProgress(percent, total);
                throw new IllegalStateException("progress");
            }
        };
        assertTrue(throwing.native_initialize(throwing));
        assertTrue(throwing.native_updateScanEngine(path));
        assertFalse(throwing.progress.isEmpty());
        assertTrue(throwing.native_deInitialize());
    }

    @Test
    void versionOfAnEngineInItsBootloaderIsNeverCurrent() {
        assertTrue(updater.native_initialize(updater));
        assertEquals(1, updater.native_isUpdateRequired("1.2.3"));
        assertEquals(0, updater.native_isUpdateRequired(null));
        assertTrue(updater.native_deInitialize());
    }

    @Test
    void unreadablePackagesFailBeforeTheEngine() throws Exception {
        assertTrue(updater.native_initialize(updater));
        int before = FakeScanEngine.log().length;
        DeviceRoot.makeDir("/data/fz/dir.zip");
        DeviceRoot.write("/data/fz/empty.zip", "");
        assertFalse(updater.native_updateScanEngine(DeviceRoot.path("/data/fz/none.zip").toString()));
        assertFalse(updater.native_updateScanEngine(DeviceRoot.path("/data/fz/dir.zip").toString()));
        assertTrue(located(NativeLog.ERROR, NATIVES, "updateNow", "Cannot open FW file!"));

        // A device node is no package, though /dev/null would read as an empty one.
        NativeLog.start();
        assertFalse(updater.native_updateScanEngine("/dev/null"));
        assertTrue(located(NativeLog.ERROR, NATIVES, "updateNow", "Cannot open FW file!"));
        assertFalse(NativeLog.contains(NativeLog.ERROR, TAG, "Load archive error"));

        // A FIFO without a writer is refused at once, not read when a writer comes.
        String fifo = DeviceRoot.path("/data/fz/fifo.zip").toString();
        assertEquals(0, new ProcessBuilder("mkfifo", fifo).start().waitFor());
        NativeLog.start();
        CompletableFuture<Boolean> update =
                CompletableFuture.supplyAsync(() -> updater.native_updateScanEngine(fifo));
        try {
            assertFalse(update.get(5, TimeUnit.SECONDS));
        } catch (TimeoutException e) {
            new FileOutputStream(fifo).close(); // releases the open
            fail("the package open waits for a writer");
        }
        assertTrue(located(NativeLog.ERROR, NATIVES, "updateNow", "Cannot open FW file!"));
        assertFalse(updater.native_updateScanEngine(null));
        assertTrue(located(NativeLog.FATAL, NATIVES, "updateNow", "Package cannot be null!"));
        assertFalse(updater.native_updateScanEngine(DeviceRoot.path("/data/fz/empty.zip").toString()));
        assertTrue(NativeLog.contains(NativeLog.ERROR, TAG, "Load archive error"));
        assertEquals(before, FakeScanEngine.log().length, "the engine was not touched");
        assertTrue(updater.progress.isEmpty());
    }

    @Test
    void aSecondInitializeReleasesTheFirstObject() throws InterruptedException {
        WeakReference<FerroxZirraUpdater> first = initializeAnother();
        assertTrue(updater.native_initialize(updater));
        for (int i = 0; i < 100 && first.get() != null; ++i) {
            System.gc();
            Thread.sleep(10);
        }
        assertNull(first.get());
        assertTrue(updater.native_deInitialize());
    }

    private static WeakReference<FerroxZirraUpdater> initializeAnother() {
        FerroxZirraUpdater other = new FerroxZirraUpdater();
        assertTrue(other.native_initialize(other));
        return new WeakReference<>(other);
    }
}
