package com.corvane.scanner;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvane.testing.DeviceRoot;
import com.corvane.testing.NativeLog;

import java.nio.charset.StandardCharsets;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** connectToKDX's choice of engine by reader type, the storage areas, and the other natives. */
class ScannerEnginesTest {
    private static final String NATIVES = "com_corvane_scanner_GenericKDXScanner.cpp";
    private static final String STORAGE_0 = "KDX_SetStorageInterface 0 2";
    private static final String STORAGE_1 = "KDX_SetStorageInterface 1 2";

    private final GenericKDXScanner scanner = new GenericKDXScanner();

    @ParameterizedTest
    @ValueSource(ints = {0, 4, 5, 11, 12, 19, 240})
    void readerTypeWithoutEngineFindsNone(int readerType) {
        ScannerUnit.prepare(readerType);
        assertFalse(scanner.connectToKDX("com.corvane.scan"));
        assertTrue(ScannerUnit.logged(NativeLog.ERROR, NATIVES, "connectToKDX",
                "Corvane native scanner not found"));
        assertArrayEquals(new String[] {STORAGE_0, STORAGE_1}, KdxStandIn.calls());
        assertEquals("0\n", DeviceRoot.read(ScannerUnit.CV_SCAN + "power_enable"));
    }

    @Test
    void serialEngineGetsItsStub() {
        ScannerUnit.prepare(8);
        assertTrue(scanner.connectToKDX(null));
        assertArrayEquals(
                new String[] {STORAGE_0, STORAGE_1, "KDX_SetScanengineUsartInterface 2"},
                KdxStandIn.calls());
        assertTrue(ScannerUnit.logged(NativeLog.DEBUG, NATIVES, "init_1D_scanEngine",
                "Usart set: 1"));
        assertEquals(ScannerUnit.written('0'),
                DeviceRoot.read(ScannerUnit.CV_SCAN + "power_enable"));
        assertEquals("/dev/ttyO3", KdxStandIn.usartPortName());
    }

    @Test
    void spiEngineGetsItsStub() {
        ScannerUnit.prepare(15);
        assertTrue(scanner.connectToKDX("com.corvane.scan"));
        assertArrayEquals(new String[] {STORAGE_0, STORAGE_1, "KDX_SetScanengineSpiInterface 1"},
                KdxStandIn.calls());
        assertTrue(ScannerUnit.logged(NativeLog.DEBUG, NATIVES, "init_2D_zirraSpiEngine",
                "Spi set: 1"));
    }

    @Test
    void storageAreasAreTheFilesOfTheStaticFields() {
        ScannerUnit.prepare(8);
        assertTrue(scanner.connectToKDX("com.corvane.scan"));
        assertEquals(2, KdxStandIn.writeStorage(0, 2, "ab".getBytes(StandardCharsets.US_ASCII)));
        assertEquals(1, KdxStandIn.writeStorage(1, 0, "c".getBytes(StandardCharsets.US_ASCII)));
        assertEquals("\u00ff\u00ffab", DeviceRoot.read(ScannerUnit.SECTOR0));
        assertEquals("c", DeviceRoot.read(ScannerUnit.SECTOR1));
    }

    @Test
    void refusedFirstStorageStopsBeforeTheEngine() {
        ScannerUnit.prepare(8);
        KdxStandIn.setAnswer("KDX_SetStorageInterface", 0);
        assertFalse(scanner.connectToKDX("com.corvane.scan"));
        assertTrue(ScannerUnit.logged(NativeLog.ERROR, NATIVES, "connectToKDX",
                "KDX_SetStorageInterface persistentStorage1 failed!"));
        assertArrayEquals(new String[] {STORAGE_0}, KdxStandIn.calls());
        assertEquals("0\n", DeviceRoot.read(ScannerUnit.CV_SCAN + "power_enable"));
    }

    @Test
    void nullStoragePathIsRefused() {
        ScannerUnit.prepare(8);
        GenericKDXScanner.sSector1Path = null;
        assertFalse(scanner.connectToKDX("com.corvane.scan"));
        assertTrue(ScannerUnit.logged(NativeLog.ERROR, NATIVES, "connectToKDX",
                "sSector1Path is null"));
        assertArrayEquals(new String[0], KdxStandIn.calls());
    }

    @ParameterizedTest
    @ValueSource(ints = {8, 15})
    void scanSwitchesNeedACameraStub(int readerType) {
        ScannerUnit.prepare(readerType);
        assertTrue(scanner.connectToKDX("com.corvane.scan"));
        KDXCmdThread commands = new KDXCmdThread();
        assertEquals(-1, commands.scanEnable());
        assertEquals(-1, commands.scanDisable());
        assertTrue(ScannerUnit.logged(NativeLog.ERROR, NATIVES, "scanEnable",
                "Cannot scanEnable on a NULL object"));
        assertTrue(ScannerUnit.logged(NativeLog.ERROR, NATIVES, "scanDisable",
                "Cannot scanDisable on a NULL object"));
    }

    @Test
    void deinitLowLevelIsForSpiUnitsOnly() {
        ScannerUnit.prepare(8);
        assertFalse(scanner.deinitLowLevel());
        assertTrue(ScannerUnit.logged(NativeLog.ERROR, NATIVES, "deinitLowLevel",
                "No need to deinit low level"));
        ScannerUnit.setReaderType(15);
        assertTrue(scanner.deinitLowLevel());
    }
}
