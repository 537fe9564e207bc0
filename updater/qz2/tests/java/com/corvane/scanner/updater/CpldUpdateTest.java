package com.corvane.scanner.updater;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvane.testing.DeviceRoot;
import com.corvane.testing.FakeImagerEngine;
import com.corvane.testing.NativeLog;
import com.corvane.testing.VirtualClock;
import java.io.File;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** CPLD updates from a JEDEC file through the natives, on the fake imager engine's CPLD. */
class CpldUpdateTest {
    private static final String TAG = "CV-QZ2_Update";
    private static final String ROW_A = "80112233445566778899AABBCCDDEEFF";
    private static final String ROW_B = "0123456789ABCDEFFEDCBA9876543210";

    private final AbstractUpdater updater = new AbstractUpdater() {};

    @BeforeAll
    static void installEngine() {
        NativeLog.start();
        VirtualClock.enable();
        FakeImagerEngine.install();
        DeviceRoot.makeDir("/data/cpld");
    }

    @BeforeEach
    void resetEngine() {
        FakeImagerEngine.setMode(FakeImagerEngine.APPLICATION);
        FakeImagerEngine.setCpldIdCode(new byte[] {0x41, 0x2B, 0x30, 0x43});
        FakeImagerEngine.clearMessages();
        NativeLog.start();
        updater.native_setupCpldBinPath(DeviceRoot.path("/data/cpld").toString());
    }

    /** 16 bytes written as a fuse line, most significant bit first. */
    private static String fuseLine(String hex) {
        StringBuilder line = new StringBuilder();
        for (int i = 0; i < hex.length(); i += 2) {
            String bits = Integer.toBinaryString(Integer.parseInt(hex.substring(i, i + 2), 16));
            line.append("00000000".substring(bits.length())).append(bits);
        }
        return line.append("\r\n").toString();
    }

    /** Rows A and B in NVCM0, user code 12345678; checksums computed by hand. */
    private static String goodJedec() {
        return "\u0002*\r\nQP32*\r\nQF512*\r\nG0*\r\nF0*\r\n"
                + "NOTE User Electronic Signature Data*\r\nUH12345678*\r\n"
                + "NOTE FEATURE_ROW*\r\n"
                + "E1000000001000000001000000001000000001000000001000000001000000001\r\n"
                + "1100000000000001*\r\n"
                + "L000\r\n" + fuseLine(ROW_A) + fuseLine(ROW_B) + "*\r\n"
                + "NOTE END CONFIG DATA*\r\n"
                + "L256\r\n" + fuseLine("FF".repeat(16)) + fuseLine("0F".repeat(16)) + "*\r\n"
                + "C2EE1*\r\n\u0003935B\r\n";
    }

    private static String jedecFile() {
        DeviceRoot.write("/data/update.jed", goodJedec());
        return DeviceRoot.path("/data/update.jed").toString();
    }

    private static byte[] bytesOf(String hex) {
        byte[] bytes = new byte[hex.length() / 2];
        for (int i = 0; i < bytes.length; ++i) {
            bytes[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
        }
        return bytes;
    }

    private static boolean noDataFiles() {
        String[] left = new File(DeviceRoot.path("/data/cpld").toString()).list();
        return left != null && left.length == 0;
    }

    private void assertProgress(int... percents) {
        assertEquals(percents.length, updater.progress.size());
        for (int i = 0; i < percents.length; ++i) {
            assertArrayEquals(new int[] {percents[i], 100}, updater.progress.get(i));
        }
    }

    @Test
    void goodFileProgramsEveryRowWithProgress() {
        assertTrue(updater.native_updateScanEngineCpld(jedecFile()));
        assertProgress(0, 10, 30, 60, 90, 100);
        assertArrayEquals(bytesOf(ROW_A + ROW_B), FakeImagerEngine.cpldRows());
        assertTrue(noDataFiles());
    }

    @Test
    void unknownCpldEndsAfterTenPercent() {
        FakeImagerEngine.setCpldIdCode(new byte[] {0, 0, 0, 0});
        assertFalse(updater.native_updateScanEngineCpld(jedecFile()));
        assertProgress(0, 10);
        assertTrue(NativeLog.contains(NativeLog.ERROR, TAG, "Processing failure: UNKNOWN ERROR"));
        assertTrue(NativeLog.contains(NativeLog.ERROR, TAG, "FAIL!"));
        assertTrue(noDataFiles());
    }

    @Test
    void filesWithoutConfigurationRowsReachNoCpld() {
        assertTrue(updater.native_updateScanEngineCpld(jedecFile()));
        FakeImagerEngine.clearMessages();
        String[] files = {
            // rows, but no length
            "\u0002*\r\nQF256*\r\nL000\r\n" + fuseLine(ROW_A) + fuseLine(ROW_B)
                    + "*\r\nC0FF1*\r\n\u0003350F\r\n",
            // a length, but a section without rows
            "\u0002*\r\nQF000*\r\nL000\r\n*\r\nNOTE END CONFIG DATA*\r\nL128\r\n*\r\n"
                    + "C0000*\r\n\u00030AE3\r\n",
            // the note before any configuration field
            "\u0002*\r\nQF000*\r\nNOTE END CONFIG DATA*\r\nL128\r\n*\r\nC0000*\r\n"
                    + "\u000309AF\r\n",
        };
        for (String text : files) {
            updater.progress.clear();
            DeviceRoot.write("/data/norows.jed", text);
            assertFalse(updater.native_updateScanEngineCpld(
                    DeviceRoot.path("/data/norows.jed").toString()), text);
            assertProgress();
            assertTrue(noDataFiles());
        }
        for (String message : FakeImagerEngine.messages()) {
            assertFalse(message.startsWith("write 5c: 53") || message.startsWith("write 5c: fa"),
                    message);
        }
        assertArrayEquals(bytesOf(ROW_A + ROW_B), FakeImagerEngine.cpldRows());
    }

    @Test
    void silentEngineMidRowsThenARepeat() {
        String path = jedecFile();
        FakeImagerEngine.silentFromBridgeCommand(12); // the poll after the first row
        assertFalse(updater.native_updateScanEngineCpld(path));
        assertProgress(0, 10, 30);
        assertTrue(NativeLog.contains(NativeLog.ERROR, TAG, "Exception: I2C writing\n"));
        assertTrue(noDataFiles());

        updater.progress.clear();
        assertTrue(updater.native_updateScanEngineCpld(path));
        assertProgress(0, 10, 30, 60, 90, 100);
        assertArrayEquals(bytesOf(ROW_A + ROW_B), FakeImagerEngine.cpldRows());
    }
}
