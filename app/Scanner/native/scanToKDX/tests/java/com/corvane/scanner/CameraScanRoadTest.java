package com.corvane.scanner;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.corvane.testing.DeviceRoot;
import com.corvane.testing.FakeCameraService;
import com.corvane.testing.FakeI2cEngine;
import com.corvane.testing.NativeLog;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.List;

import org.junit.jupiter.api.Test;

/**
 * The road of one scan on a camera imager, driven from Java: the bridge, the real engine access
 * libimagerport2.so with the staged power module, the stand-in libKDX, the test camera service
 * and the test I2C engine.
 */
class CameraScanRoadTest {
    private static final int READER_QUARZO2 = 7;
    private static final int WIDTH = 1280;
    private static final int HEIGHT = 960;
    private static final String PACKAGE = "com.corvane.scan.road";
    private static final int CAMERA = ScannerUnit.CAMERA;

    private final GenericKDXScanner scanner = new GenericKDXScanner();
    private final KDXCmdThread commands = new KDXCmdThread();

    // The engine's answer to a firmware-version query: 40 80 24 4E, then the text padded with FF.
    private static byte[] versionReply(String version) {
        byte[] reply = new byte[12];
        Arrays.fill(reply, (byte) 0xFF);
        byte[] head = {0x40, (byte) 0x80, 0x24, 0x4E};
        System.arraycopy(head, 0, reply, 0, head.length);
        byte[] text = version.getBytes(StandardCharsets.US_ASCII);
        System.arraycopy(text, 0, reply, head.length, text.length);
        return reply;
    }

    // Sends preview frames until one reached the scanning library: the hand-off thread passes
    // the requested buffer to the camera on its own, and frames before that are not copied.
    // Answers the seed of the frame that was copied.
    private static int sendFramesUntilNotified() throws InterruptedException {
        for (int seed = 1; seed < 500; seed++) {
            assertTrue(FakeCameraService.sendPreviewFrame(CAMERA, WIDTH, HEIGHT, seed));
            if (KdxStandIn.frameNotifications() > 0) {
                return seed;
            }
            Thread.sleep(2);
        }
        return fail("no frame reached the scanning library");
    }

    @Test
    void oneScanFromConnectToUnload() throws InterruptedException {
        ScannerUnit.prepareImager(READER_QUARZO2, "640x480,1280x960");
        // getscanengine asks a QUARZO2 engine for its firmware generation.
        FakeI2cEngine.queueReply(versionReply("1.2.0.1"));

        // 1. The bridge binds libKDX to the storage areas and the camera stub.
        assertTrue(scanner.connectToKDX(PACKAGE));
        assertArrayEquals(new String[] {"KDX_SetStorageInterface 0 2",
                                  "KDX_SetStorageInterface 1 2", "KDX_SetScanengineI2CInterface 2",
                                  "KDX_SetBuffersAllocatorInterface 1"},
                KdxStandIn.calls());
        assertArrayEquals(new String[] {"write 5c: 40 24 4e 4e",
                                  "read 5c: 40 80 24 4e 31 2e 32 2e 30 2e 31 ff"},
                FakeI2cEngine.messages());
        FakeI2cEngine.clearMessages();

        // 2. libKDX initialises the camera for the application and maps the six buffers.
        assertArrayEquals(new int[] {1, 1, 1, 1, 1, 1, 1, -1},
                KdxStandIn.setUpCamera(WIDTH, HEIGHT, 7));
        assertArrayEquals(new String[] {CAMERA + " " + PACKAGE + " -1 true"},
                FakeCameraService.connects());
        assertTrue(ScannerUnit.logged(NativeLog.ERROR, "CKDXMobileStub.cpp", "CreateBuffer",
                "Fail m_pDevice->memory_map\n"));

        // 3. Java enables scanning.
        assertEquals(1, commands.scanEnable());
        assertTrue(FakeCameraService.connected(CAMERA));

        // 4. libKDX starts the camera: boost on, preview and its callbacks on.
        assertEquals(1, KdxStandIn.startCamera());
        assertEquals("1", DeviceRoot.read(ScannerUnit.BOOST));
        assertTrue(FakeCameraService.previewRunning(CAMERA));
        assertEquals(WIDTH + "x" + HEIGHT, FakeCameraService.previewSize(CAMERA));
        assertArrayEquals(new int[] {1}, FakeCameraService.callbackFlags(CAMERA));

        // 5. One frame into buffer 3, notified once through the stub's I2C view.
        KdxStandIn.acquireFrame(3);
        int seed = sendFramesUntilNotified();
        assertEquals(1, KdxStandIn.frameNotifications());
        assertTrue(KdxStandIn.notifiedByI2cView());
        byte[] luminance = FakeCameraService.luminance(WIDTH, HEIGHT, seed);
        assertArrayEquals(luminance, KdxStandIn.buffer(3, WIDTH * HEIGHT));
        assertTrue(FakeCameraService.sendPreviewFrame(CAMERA, WIDTH, HEIGHT, seed + 1));
        assertEquals(1, KdxStandIn.frameNotifications()); // served once
        assertArrayEquals(luminance, KdxStandIn.buffer(3, WIDTH * HEIGHT));

        // 6. An engine command: a write and a read to 0x5C on the I2C channel.
        byte[] command = {0x40, 0x24, 0x4E, 0x4E};
        assertEquals(1, KdxStandIn.i2cWrite(0x5C, command));
        FakeI2cEngine.queueReply(versionReply("2.0.0.0"));
        assertArrayEquals(versionReply("2.0.0.0"), KdxStandIn.i2cRead(0x5C, 12));
        assertArrayEquals(new String[] {"write 5c: 40 24 4e 4e",
                                  "read 5c: 40 80 24 4e 32 2e 30 2e 30 2e 30 ff"},
                FakeI2cEngine.messages());

        // 7. libKDX stops the camera: boost off, callbacks off, the preview keeps running.
        assertEquals(1, KdxStandIn.stopCamera());
        assertEquals("10", DeviceRoot.read(ScannerUnit.BOOST));
        assertArrayEquals(new int[] {1, 0}, FakeCameraService.callbackFlags(CAMERA));
        assertTrue(FakeCameraService.previewRunning(CAMERA));

        // 8. Java disables scanning: preview stopped, camera closed.
        assertEquals(1, commands.scanDisable());
        assertFalse(FakeCameraService.previewRunning(CAMERA));
        assertEquals(1, FakeCameraService.stopPreviewCalls(CAMERA));
        assertFalse(FakeCameraService.connected(CAMERA));

        // 9. The library is unloaded: the engine is switched off, then de-initialised.
        NativeLog.start();
        BridgeLibrary.callOnUnload();
        List<String> engineCalls = NativeLog.lines().stream()
                .filter(line -> line.tag().equals("CV-SE_HAL")
                        && line.text().startsWith(" ## int se_hw_"))
                .map(NativeLog.Line::text)
                .toList();
        assertEquals(List.of(" ## int se_hw_set_enable(int) ## ", " ## int se_hw_deinit() ## "),
                engineCalls);
        assertTrue(NativeLog.contains(NativeLog.DEBUG, "CV-SE_HAL", " Deallocate_dma_buffers \n"));
        assertEquals(-1, commands.scanEnable());
        assertTrue(ScannerUnit.logged(NativeLog.ERROR,
                "com_corvane_scanner_GenericKDXScanner.cpp", "scanEnable",
                "Cannot scanEnable on a NULL object"));
    }
}
