package com.corvane.scanner.updater;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvane.testing.DeviceRoot;
import com.corvane.testing.FakeScanEngine;
import com.corvane.testing.NativeLog;
import com.corvane.testing.VirtualClock;
import org.junit.jupiter.api.Test;

/** The natives of a freshly loaded library, before native_initialize (a JVM of its own). */
class FerroxZirraUpdaterFreshTest {
    @Test
    void updateNeedsInitializeAndTheVersionCheckBindsItself() {
        VirtualClock.enable();
        DeviceRoot.write("/sys/devices/platform/factory_data/factory_data_reader_type", "8\n");
        FakeScanEngine.installSerial();
        NativeLog.start();
        FerroxZirraUpdater updater = new FerroxZirraUpdater();
        String path = FerroxZirraUpdaterSerialTest.updatePackage();

        assertFalse(updater.native_updateScanEngine(path));
        assertEquals(0, FakeScanEngine.log().length, "no engine traffic");
        String natives = FerroxZirraUpdaterSerialTest.NATIVES;
        assertTrue(FerroxZirraUpdaterSerialTest.located(
                NativeLog.ERROR, natives, "updateNow", "Update interface is not initialized!"));

        // Bound lazily: the serial engine answers from its bootloader only.
        assertEquals(1, updater.native_isUpdateRequired("1.2.3"));
        assertTrue(FerroxZirraUpdaterSerialTest.located(NativeLog.FATAL, natives,
                "updateRequired", "Update interface is not initialized!"));
        assertTrue(FerroxZirraUpdaterSerialTest.located(
                NativeLog.FATAL, natives, "updateRequired", "Initialized now!"));
        // No object kept: the update runs without progress calls.
        assertTrue(updater.native_updateScanEngine(path));
        assertTrue(updater.progress.isEmpty());
    }
}
