package com.corvane.server;

import com.corvane.testing.DeviceRoot;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.stream.Stream;

/** Device nodes of the tests' units. */
final class Nodes {
    static final String FACTORY = "/sys/devices/platform/factory_data/factory_data_";
    static final String BATTERY = "/sys/class/power_supply/bat0/";

    private Nodes() {}

    /** Writes the node, or removes it when content is null. */
    static void set(String devicePath, String content) {
        if (content != null) {
            DeviceRoot.write(devicePath, content);
            return;
        }
        try {
            Files.deleteIfExists(DeviceRoot.path(devicePath));
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** Removes a directory of the device tree with everything in it (links are not followed). */
    static void removeTree(String devicePath) {
        Path top = DeviceRoot.path(devicePath);
        if (!Files.exists(top, LinkOption.NOFOLLOW_LINKS)) {
            return;
        }
        try (Stream<Path> paths = Files.walk(top)) {
            for (Path p : paths.sorted(Comparator.reverseOrder()).toList()) {
                Files.delete(p);
            }
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** A unit of the given device model; its library loads with the board of that model. */
    static void unit(int model) {
        set(FACTORY + "factory_revision", "1");
        set(FACTORY + "device_id", Integer.toString(model));
        set(BATTERY + "type", "Battery\n");
    }
}
