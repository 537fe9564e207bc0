package com.corvane.scanner;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvane.testing.NativeLog;

import org.junit.jupiter.api.Test;

/** The SPI engine's stub and its line watchers across connectToKDX and deinitLowLevel. */
class ZirraSpiScannerTest {
    private static final String NATIVES = "com_corvane_scanner_GenericKDXScanner.cpp";

    private final GenericKDXScanner scanner = new GenericKDXScanner();

    @Test
    void secondConnectReplacesTheStubAndStopsItsWatchers() {
        ScannerUnit.prepare(15);
        assertTrue(scanner.connectToKDX("com.corvane.scan"));
        assertTrue(KdxStandIn.watchSpiLines());
        assertEquals(3, ScannerUnit.watchers());

        assertTrue(scanner.connectToKDX("com.corvane.scan"));
        assertTrue(ScannerUnit.logged(NativeLog.DEBUG, NATIVES, "init_2D_zirraSpiEngine",
                "Deleting ZirraSpiStub"));
        assertEquals(0, ScannerUnit.watchers());
        String storage0 = "KDX_SetStorageInterface 0 2";
        String storage1 = "KDX_SetStorageInterface 1 2";
        String spi = "KDX_SetScanengineSpiInterface 1";
        assertArrayEquals(new String[] {storage0, storage1, spi, storage0, storage1, spi},
                KdxStandIn.calls());

        // The new stub's lines are watched afresh.
        assertTrue(KdxStandIn.watchSpiLines());
        assertEquals(3, ScannerUnit.watchers());
    }

    @Test
    void deinitLowLevelStopsTheWatchers() {
        ScannerUnit.prepare(15);
        assertTrue(scanner.connectToKDX("com.corvane.scan"));
        assertTrue(KdxStandIn.watchSpiLines());
        assertTrue(scanner.deinitLowLevel());
        assertEquals(0, ScannerUnit.watchers());
        assertTrue(scanner.deinitLowLevel()); // without a stub
        assertFalse(NativeLog.lines().stream()
                .anyMatch(line -> line.text().endsWith("No need to deinit low level")));
    }
}
