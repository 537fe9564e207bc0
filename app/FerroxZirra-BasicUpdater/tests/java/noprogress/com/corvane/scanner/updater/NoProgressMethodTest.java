package com.corvane.scanner.updater;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvane.testing.DeviceRoot;
import com.corvane.testing.FakeScanEngine;
import com.corvane.testing.VirtualClock;
import org.junit.jupiter.api.Test;

/** A class without updateProgress still gets its natives; updates run without reports. */
class NoProgressMethodTest {
    @Test
    void updateRunsWithoutProgressCalls() {
        VirtualClock.enable();
        DeviceRoot.write("/sys/devices/platform/factory_data/factory_data_reader_type", "8\n");
        FakeScanEngine.installSerial();
        byte[] updater = UpdatePackages.pattern(300, 1);
        byte[] application = UpdatePackages.pattern(640, 2);
        String path = UpdatePackages.write("/data/fz/update.zip", updater, application,
                UpdatePackages.metadata("", "upd.bin", "app.bin"));

        FerroxZirraUpdater fixture = new FerroxZirraUpdater();
        assertTrue(fixture.native_initialize(fixture));
        assertTrue(fixture.native_updateScanEngine(path));
        assertArrayEquals(application, FakeScanEngine.image(2));
        assertTrue(fixture.native_deInitialize());
    }
}
