package com.corvane.scanner.updater;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvane.testing.DeviceRoot;
import com.corvane.testing.FakeImagerEngine;
import com.corvane.testing.NativeLog;
import com.corvane.testing.VirtualClock;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** The six natives on the fake imager engine; all tests of the class share one JVM and engine. */
class AbstractUpdaterTest {
    private static final String TAG = "CV-QZ2_Update";
    private static final String VERSION_QUERY = "write 5c: 40 0a 00 b6";
    private static final String COMPATIBILITY_QUERY = "write 5c: 40 26 4e 4c";
    private static final String CPLD_QUERY = "write 5c: 40 38 75 13";

    // Two frames of 10 and 20 bytes, length fields included.
    private static final String IMAGE_TEXT =
            "0008" + "0102030405060708" + "0012" + "101112131415161718191A1B1C1D1E1F2021";

    private final AbstractUpdater updater = new AbstractUpdater() {};

    @BeforeAll
    static void installEngine() {
        NativeLog.start();
        VirtualClock.enable();
        FakeImagerEngine.install();
    }

    @BeforeEach
    void resetEngine() {
        FakeImagerEngine.setMode(FakeImagerEngine.APPLICATION);
        FakeImagerEngine.setApplicationVersion("1.2.0.1");
        FakeImagerEngine.setCompatibilityId(1);
        FakeImagerEngine.setCpldVersion("CPLD-0003");
        FakeImagerEngine.answerFrame(0, 0);
        FakeImagerEngine.clearMessages();
        FakeImagerEngine.powerWrites(); // drains what earlier tests wrote
        NativeLog.start();
    }

    private static List<String> writes() {
        return Arrays.stream(FakeImagerEngine.messages()).filter(m -> m.startsWith("write")).toList();
    }

    private static String newPowerWrites(String before) {
        return FakeImagerEngine.powerWrites().substring(before.length());
    }

    private static byte[] bytesOf(String hex) {
        byte[] bytes = new byte[hex.length() / 2];
        for (int i = 0; i < bytes.length; ++i) {
            bytes[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
        }
        return bytes;
    }

    @Test
    void applicationVersionIsComparedByteWiseWhenTheIdIsListed() {
        // "APPL1.2.0.1" padded with 0xFF.
        assertTrue(updater.native_isApplUpdateRequired("1.2.0.2", new int[] {5, 1}));
        assertFalse(updater.native_isApplUpdateRequired("1.2.0.1", new int[] {1}));
        // Compared as bytes, not as version numbers.
        assertFalse(updater.native_isApplUpdateRequired("1.10.0.0", new int[] {1}));

        FakeImagerEngine.clearMessages();
        assertFalse(updater.native_isApplUpdateRequired("9", new int[] {2, 3}));
        assertFalse(updater.native_isApplUpdateRequired("9", new int[] {}));
        assertEquals(List.of(COMPATIBILITY_QUERY, COMPATIBILITY_QUERY), writes());

        FakeImagerEngine.setMode(FakeImagerEngine.BOOTLOADER);
        assertTrue(updater.native_isApplUpdateRequired("0", new int[] {1}));
    }

    @Test
    void nullArgumentsAnswerFalseWithoutTheEngine() {
        String power = FakeImagerEngine.powerWrites();
        assertFalse(updater.native_isApplUpdateRequired(null, new int[] {1}));
        assertFalse(updater.native_isApplUpdateRequired("1", null));
        assertFalse(updater.native_isCpldUpdateRequired(null));
        assertFalse(updater.native_updateScanEngineAppl(null));
        assertFalse(updater.native_updateScanEngineCpld(null));
        updater.native_setupCpldBinPath(null);
        assertEquals(0, FakeImagerEngine.messages().length);
        assertEquals("", newPowerWrites(power));
    }

    @Test
    void cpldVersionIsComparedByteWise() {
        assertTrue(updater.native_isCpldUpdateRequired("CPLD-0004"));
        assertFalse(updater.native_isCpldUpdateRequired("CPLD-0003"));
        FakeImagerEngine.setCpldVersion(null);
        assertTrue(updater.native_isCpldUpdateRequired("CPLD-0004")); // application without CPLD
    }

    @Test
    void bootloaderWithoutCpldArmsTheRepeatCheckForTheNextRun() {
        FakeImagerEngine.setMode(FakeImagerEngine.BOOTLOADER);
        assertTrue(updater.native_isCpldUpdateRequired("CPLD-0004"));

        // The run finds a newer CPLD: programming skipped, success.
        FakeImagerEngine.setCpldVersion("CPLD-0005");
        FakeImagerEngine.clearMessages();
        assertTrue(updater.native_updateScanEngineCpld(DeviceRoot.path("/data/cpld.jed").toString()));
        assertEquals(List.of(CPLD_QUERY, COMPATIBILITY_QUERY, CPLD_QUERY, CPLD_QUERY,
                             COMPATIBILITY_QUERY), writes());

        // Consumed: the next run programs, and finds no JEDEC file.
        FakeImagerEngine.clearMessages();
        assertFalse(updater.native_updateScanEngineCpld(DeviceRoot.path("/data/cpld.jed").toString()));
        assertEquals(4, writes().size());
    }

    @Test
    void applicationUpdateReportsEveryFrame() {
        DeviceRoot.write("/data/appl.hex", IMAGE_TEXT);
        FakeImagerEngine.expectImage(bytesOf(IMAGE_TEXT), "1.3.0.0");
        String power = FakeImagerEngine.powerWrites();

        assertTrue(updater.native_updateScanEngineAppl(DeviceRoot.path("/data/appl.hex").toString()));
        assertEquals(3, updater.progress.size());
        assertArrayEquals(new int[] {0, 30}, updater.progress.get(0));
        assertArrayEquals(new int[] {10, 30}, updater.progress.get(1));
        assertArrayEquals(new int[] {30, 30}, updater.progress.get(2));
        assertArrayEquals(bytesOf(IMAGE_TEXT), FakeImagerEngine.image());
        assertEquals("01", newPowerWrites(power));
        assertEquals(FakeImagerEngine.APPLICATION, FakeImagerEngine.mode());
    }

    @Test
    void refusedFrameOrAnEngineLeftInItsBootloaderFailsTheUpdate() {
        DeviceRoot.write("/data/appl.hex", IMAGE_TEXT);
        String path = DeviceRoot.path("/data/appl.hex").toString();

        // The second frame refused: only the first is counted.
        FakeImagerEngine.expectImage(bytesOf(IMAGE_TEXT), "1.3.0.0");
        FakeImagerEngine.answerFrame(2, 0x44);
        assertFalse(updater.native_updateScanEngineAppl(path));
        assertEquals(2, updater.progress.size());
        assertArrayEquals(new int[] {0, 30}, updater.progress.get(0));
        assertArrayEquals(new int[] {10, 30}, updater.progress.get(1));
        assertTrue(NativeLog.contains(NativeLog.ERROR, TAG,
                "Exception: scan engine says: BAD_DEVICE_ID, update interrupted\n"));

        // Every frame taken, but the engine waits for another image.
        FakeImagerEngine.answerFrame(0, 0);
        FakeImagerEngine.expectImage(bytesOf(IMAGE_TEXT + "00"), "1.3.0.0");
        updater.progress.clear();
        assertFalse(updater.native_updateScanEngineAppl(path));
        assertEquals(3, updater.progress.size());
        assertEquals(FakeImagerEngine.UPDATING, FakeImagerEngine.mode());

        // The image it waits for brings the application back.
        FakeImagerEngine.expectImage(bytesOf(IMAGE_TEXT), "1.3.0.0");
        assertTrue(updater.native_updateScanEngineAppl(path));
        assertEquals(FakeImagerEngine.APPLICATION, FakeImagerEngine.mode());
    }

    @Test
    void throwingProgressDoesNotStopTheUpdate() {
        DeviceRoot.write("/data/appl.hex", IMAGE_TEXT);
        FakeImagerEngine.expectImage(bytesOf(IMAGE_TEXT), "1.3.0.0");
        AbstractUpdater throwing = new AbstractUpdater() {
            @Override
            protected void updateProgress(int done, int total) {
                super.updateProgress(done, total);
                throw new IllegalStateException("progress");
            }
        };
        assertTrue(throwing.native_updateScanEngineAppl(DeviceRoot.path("/data/appl.hex").toString()));
        assertEquals(3, throwing.progress.size());
    }

    @Test
    void missingFileEndsAfterOnePowerCycle() {
        String power = FakeImagerEngine.powerWrites();
        assertFalse(updater.native_updateScanEngineAppl(DeviceRoot.path("/data/none.hex").toString()));
        assertEquals("01", newPowerWrites(power));
        assertEquals(List.of(VERSION_QUERY, COMPATIBILITY_QUERY), writes());
        assertTrue(NativeLog.contains(NativeLog.ERROR, TAG, "Exception: can't open input file\n"));
        assertTrue(updater.progress.isEmpty());
    }

    @Test
    void finalizeCyclesThePower() {
        String power = FakeImagerEngine.powerWrites();
        updater.native_finalizeUpdate();
        assertEquals("01", newPowerWrites(power));
        assertEquals(0, FakeImagerEngine.messages().length);
    }
}
