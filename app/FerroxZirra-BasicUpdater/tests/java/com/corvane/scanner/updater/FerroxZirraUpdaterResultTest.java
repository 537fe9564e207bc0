package com.corvane.scanner.updater;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.corvane.testing.DeviceRoot;
import com.corvane.testing.FakeScanEngine;
import com.corvane.testing.NativeLog;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.function.Supplier;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * How an update ends, as Java and the log see it, and how its failures are reported, over the
 * serial engine (one JVM, library and engine; the first rule of a package applies).
 */
class FerroxZirraUpdaterResultTest {
    private static final String TAG = FerroxZirraUpdaterSerialTest.TAG;
    private static final List<String> RESULT_TEXTS = List.of("Update successful", "Generic error",
            "Transfer file error", "Update execution error", "Unable to hook the bootloader",
            "Metadata parsing error", "Load archive error", "Rule checking error");
    private static final byte[] RULES = UpdatePackages.metadata("", "upd.bin", "app.bin");
    // The heartbeat that ends a flood: the port's power-on sequence sends the first one.
    private static final int FIRST_FLOOD = 2;

    private final FerroxZirraUpdater updater = new FerroxZirraUpdater();

    @BeforeAll
    static void installEngine() {
        FerroxZirraUpdaterSerialTest.installEngine();
    }

    @BeforeEach
    void initialize() {
        assertTrue(updater.native_initialize(updater));
    }

    private static String packageWith(byte[] metadata) {
        return UpdatePackages.write("/data/fz/result.zip", FerroxZirraUpdaterSerialTest.UPDATER,
                FerroxZirraUpdaterSerialTest.APPLICATION, metadata);
    }

    private static String rules(String text) {
        return new String(RULES, StandardCharsets.UTF_8).replace("1.0.0.0", text);
    }

    /** One update: the engine's faults, the package, the answer and the result line (or none). */
    private record Case(String name, Runnable faults, Supplier<String> pack, boolean updated,
            int priority, String text) {}

    @Test
    void everyResultIsAnsweredAndLogged() {
        Runnable none = () -> {};
        Case[] cases = {
            new Case("updated", none, () -> packageWith(RULES), true, NativeLog.INFO,
                    "Update successful"),
            new Case("updater not transferred",
                    () -> FakeScanEngine.fault(FakeScanEngine.BEGIN_TRANSFER, FakeScanEngine.CUT,
                            1, 4),
                    () -> packageWith(RULES), false, NativeLog.ERROR, "Transfer file error"),
            new Case("updater not started",
                    () -> FakeScanEngine.fault(FakeScanEngine.EXECUTE, FakeScanEngine.CUT, 1, 1),
                    () -> packageWith(RULES), false, NativeLog.ERROR, "Update execution error"),
            new Case("bootloader not caught",
                    () -> FakeScanEngine.fault(FakeScanEngine.HEARTBEAT, FakeScanEngine.CUT,
                            FIRST_FLOOD, 5),
                    () -> packageWith(RULES), false, NativeLog.ERROR,
                    "Unable to hook the bootloader"),
            new Case("unsupported rules", none,
                    () -> packageWith(rules("1.0.0.1").getBytes(StandardCharsets.UTF_8)), false,
                    NativeLog.ERROR, "Metadata parsing error"),
            new Case("not a package", none, () -> {
                DeviceRoot.write("/data/fz/garbage.zip", "not a package");
                return DeviceRoot.path("/data/fz/garbage.zip").toString();
            }, false, NativeLog.ERROR, "Load archive error"),
            new Case("no rule", none,
                    () -> packageWith(("<Metadata><SupportedVersion>1.0.0.0</SupportedVersion>"
                            + "</Metadata>").getBytes(StandardCharsets.UTF_8)),
                    false, 0, null),
        };
        for (Case c : cases) {
            String path = c.pack().get();
            NativeLog.start();
            c.faults().run();
            assertEquals(c.updated(), updater.native_updateScanEngine(path), c.name());
            List<NativeLog.Line> results = NativeLog.lines().stream()
                    .filter(l -> l.tag().equals(TAG) && RESULT_TEXTS.contains(l.text()))
                    .toList();
            List<NativeLog.Line> expected = c.text() == null
                    ? List.of()
                    : List.of(new NativeLog.Line(c.priority(), TAG, c.text()));
            assertEquals(expected, results, c.name());
        }
        assertTrue(NativeLog.lines().stream().noneMatch(l -> l.priority() >= NativeLog.INFO
                && l.tag().equals(TAG)), "no rule matched: nothing logged");
    }

    @Test
    void failedBootloaderSynchronisationIsLogged() {
        NativeLog.start();
        FakeScanEngine.fault(FakeScanEngine.HEARTBEAT, FakeScanEngine.CUT, FIRST_FLOOD, 1);
        assertTrue(updater.native_updateScanEngine(packageWith(RULES)));
        assertTrue(NativeLog.contains(
                NativeLog.ERROR, TAG, "Error on synchonizing with bootloader"));
    }
}
