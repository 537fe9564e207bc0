package com.corvane.testing;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.util.List;
import org.junit.jupiter.api.Test;

class HarnessTest {
    @Test
    void nativeLogCapturesEveryPriorityFromStart() {
        NativeLog.write(NativeLog.ERROR, "before", "not captured");
        NativeLog.start();
        NativeLog.write(NativeLog.VERBOSE, "tag-a", "first");
        NativeLog.write(NativeLog.ERROR, "tag-b", "second, with , commas");
        assertEquals(List.of(new NativeLog.Line(NativeLog.VERBOSE, "tag-a", "first"),
                             new NativeLog.Line(NativeLog.ERROR, "tag-b", "second, with , commas")),
                NativeLog.lines());
        assertFalse(NativeLog.contains(NativeLog.ERROR, "before", "not captured"));
    }

    @Test
    void deviceRootIsThisJvmsOwnTree() throws Exception {
        assertTrue(Files.isDirectory(DeviceRoot.dir()));
        DeviceRoot.write("/sys/devices/platform/node", "1\n");
        assertEquals("1\n", Files.readString(DeviceRoot.dir().resolve("sys/devices/platform/node")));
        assertEquals("1\n", DeviceRoot.read("/sys/devices/platform/node"));
        assertEquals("", DeviceRoot.property("cv.hw.reader"));
        DeviceRoot.setProperty("cv.hw.reader", "7");
        assertEquals("7", Files.readString(DeviceRoot.dir().resolve("data/property/cv.hw.reader")));
    }
}
