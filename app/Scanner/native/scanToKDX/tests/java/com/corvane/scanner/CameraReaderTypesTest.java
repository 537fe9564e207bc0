package com.corvane.scanner;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvane.testing.FakeI2cEngine;
import com.corvane.testing.NativeLog;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** connectToKDX on camera imagers, with the real engine access behind the camera stub. */
class CameraReaderTypesTest {
    private static final String NATIVES = "com_corvane_scanner_GenericKDXScanner.cpp";
    private static final String STORAGE_0 = "KDX_SetStorageInterface 0 2";
    private static final String STORAGE_1 = "KDX_SetStorageInterface 1 2";

    private final GenericKDXScanner scanner = new GenericKDXScanner();

    @ParameterizedTest
    @ValueSource(ints = {6, 7, 9, 10, 18})
    void cameraReaderTypeGetsTheCameraStub(int readerType) {
        ScannerUnit.prepareImager(readerType, "752x480,1280x960");
        assertTrue(scanner.connectToKDX("com.corvane.scan"));
        assertArrayEquals(new String[] {STORAGE_0, STORAGE_1, "KDX_SetScanengineI2CInterface 2",
                                  "KDX_SetBuffersAllocatorInterface 1"},
                KdxStandIn.calls());
        assertTrue(ScannerUnit.logged(NativeLog.DEBUG, NATIVES, "init_2D_scanEngine",
                "I2C&QCI set: 1"));
        assertTrue(ScannerUnit.logged(NativeLog.DEBUG, NATIVES, "init_2D_scanEngine",
                "Buffer allocator set: 1"));

        // The stub libKDX got drives the engine's command channel.
        FakeI2cEngine.clearMessages();
        assertEquals(1, KdxStandIn.i2cWrite(0x5C, new byte[] {0x41, (byte) 0xBF}));
        assertArrayEquals(new String[] {"write 5c: 41 bf"}, FakeI2cEngine.messages());
    }

    @ParameterizedTest
    @ValueSource(ints = {13, 14, 16, 17})
    void readerTypeWithoutEngineTableAnswersFalse(int readerType) {
        ScannerUnit.prepareImager(readerType, "752x480,1280x960");
        assertFalse(scanner.connectToKDX("com.corvane.scan"));
        assertTrue(NativeLog.contains(NativeLog.FATAL, "CV-SE_HAL",
                "Cannot detect BSP installed scanner"));
        assertTrue(ScannerUnit.logged(NativeLog.ERROR, NATIVES, "init_2D_scanEngine",
                "libimagerport2, returns NULL object!"));
        assertArrayEquals(new String[] {STORAGE_0, STORAGE_1}, KdxStandIn.calls());
    }
}
