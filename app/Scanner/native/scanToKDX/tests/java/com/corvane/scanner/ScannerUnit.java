package com.corvane.scanner;

import com.corvane.testing.DeviceRoot;
import com.corvane.testing.FakeCameraService;
import com.corvane.testing.FakeI2cEngine;
import com.corvane.testing.HwModules;
import com.corvane.testing.NativeLog;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.regex.Pattern;
import java.util.stream.Stream;

/** The unit the tests run the bridge on: engine nodes, reader type, storage files, log. */
final class ScannerUnit {
    static final String CV_SCAN = "/sys/devices/platform/cv-scan/";
    static final String[] INPUT_LINES = {"ready", "good_read", "power_on_control"};
    static final String SECTOR0 = "/data/scanner/sector0";
    static final String SECTOR1 = "/data/scanner/sector1";

    private ScannerUnit() {}

    /** Port, SPI device, control nodes ("0\n") and empty storage files named in the class. */
    static void prepare(int readerType) {
        DeviceRoot.write("/dev/ttyO3", "");
        DeviceRoot.write("/dev/spidev2.0", "");
        for (String node : new String[] {"power_enable", "scan_enable", "laser_enable", "ready",
                     "good_read", "power_on_control"}) {
            DeviceRoot.write(CV_SCAN + node, "0\n");
        }
        DeviceRoot.write(SECTOR0, "");
        DeviceRoot.write(SECTOR1, "");
        GenericKDXScanner.sSector0Path = DeviceRoot.path(SECTOR0).toString();
        GenericKDXScanner.sSector1Path = DeviceRoot.path(SECTOR1).toString();
        setReaderType(readerType);
        KdxStandIn.reset();
        NativeLog.start();
    }

    /** The imager's camera (id 1, "scanner.v4l.id" unset). */
    static final int CAMERA = 1;
    /** The boost node of the staged power module: the hint-4 levels, one byte each. */
    static final String BOOST = "/sys/devices/system/cpu/cpufreq/interactive/boost";

    /**
     * A camera imager unit: as {@link #prepare}, plus the staged power module with its CPU nodes,
     * the engine's command channel on the test I2C engine, and camera 1 offering sizes.
     */
    static void prepareImager(int readerType, String sizes) {
        DeviceRoot.setProperty("ro.product.board", "vega");
        HwModules.linkStaged();
        DeviceRoot.write("/sys/devices/system/cpu/cpu0/cpufreq/scaling_available_frequencies",
                "300000 600000 800000 1008000\n");
        for (String node : new String[] {"timer_rate", "min_sample_time", "hispeed_freq",
                     "go_hispeed_load", "above_hispeed_delay", "boost"}) {
            DeviceRoot.write("/sys/devices/system/cpu/cpufreq/interactive/" + node, "");
        }
        for (String node : new String[] {"disallow_smp_idle", "keep_core_on", "keep_mpu_on",
                     "skip_off"}) {
            DeviceRoot.write("/sys/module/cpuidle44xx/parameters/" + node, "");
        }
        FakeI2cEngine.install("/dev/zevo_vaz");
        FakeI2cEngine.clearMessages();
        FakeCameraService.addCamera(CAMERA, sizes);
        prepare(readerType);
    }

    static void setReaderType(int type) {
        DeviceRoot.write("/sys/devices/platform/factory_data/factory_data_reader_type",
                type + "\n");
    }

    /** A control-node value as the bridge writes it: the digit, a NUL, filler. */
    static String written(char digit) {
        return digit + "\0\0\0";
    }

    /** Whether the bridge logged "<path>/<file>:<line> <function> - <text>". */
    static boolean logged(int priority, String file, String function, String text) {
        Pattern located = Pattern.compile("(.*/)?" + Pattern.quote(file) + ":\\d+ "
                + Pattern.quote(function) + " - " + Pattern.quote(text));
        return NativeLog.lines().stream().anyMatch(line -> line.priority() == priority
                && line.tag().equals("CV-scanToKDX") && located.matcher(line.text()).matches());
    }

    /** Descriptors of this JVM open on the device node. */
    static long openDescriptors(String devicePath) {
        try (Stream<Path> fds = Files.list(Path.of("/proc/self/fd"))) {
            Path node = DeviceRoot.path(devicePath).toRealPath();
            return fds.filter(fd -> {
                try {
                    return Files.readSymbolicLink(fd).equals(node);
                } catch (IOException e) {
                    return false; // closed meanwhile
                }
            }).count();
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    static long watchers() {
        long count = 0;
        for (String line : INPUT_LINES) {
            count += openDescriptors(CV_SCAN + line);
        }
        return count;
    }
}
