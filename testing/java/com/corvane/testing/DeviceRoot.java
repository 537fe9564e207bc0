package com.corvane.testing;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * The device tree of this test JVM: the launcher gives every JVM an empty root of its own in
 * $CV_DEVICE_ROOT. Paths are device paths ("/sys/..."); properties are one file each under
 * /data/property, as the platform layer keeps them.
 */
public final class DeviceRoot {
    private DeviceRoot() {}

    public static Path dir() {
        String root = System.getenv("CV_DEVICE_ROOT");
        if (root == null || root.isEmpty()) {
            throw new IllegalStateException("CV_DEVICE_ROOT is not set: run through the test launcher");
        }
        return Path.of(root);
    }

    public static Path path(String devicePath) {
        if (!devicePath.startsWith("/")) {
            throw new IllegalArgumentException("not a device path: " + devicePath);
        }
        return dir().resolve(devicePath.substring(1));
    }

    /** A regular file holding exactly content; parent directories are created. */
    public static void write(String devicePath, String content) {
        Path file = path(devicePath);
        try {
            Files.createDirectories(file.getParent());
            Files.writeString(file, content, StandardCharsets.ISO_8859_1);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    public static String read(String devicePath) {
        try {
            return Files.readString(path(devicePath), StandardCharsets.ISO_8859_1);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    public static void makeDir(String devicePath) {
        try {
            Files.createDirectories(path(devicePath));
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    public static void setProperty(String name, String value) {
        write("/data/property/" + name, value);
    }

    /** The property's value, or "" when it is not set. */
    public static String property(String name) {
        Path file = path("/data/property/" + name);
        return Files.exists(file) ? read("/data/property/" + name) : "";
    }
}
