package com.corvane.testing;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * Captures the Android log lines that native code in this JVM writes, at every priority. Call
 * {@link #start()} before loading the library under test to see what its JNI_OnLoad logs.
 */
public final class NativeLog {
    // Android log priorities.
    public static final int VERBOSE = 2;
    public static final int DEBUG = 3;
    public static final int INFO = 4;
    public static final int WARN = 5;
    public static final int ERROR = 6;
    public static final int FATAL = 7;

    /** One log line; the tag is empty when the line was logged without one. */
    public record Line(int priority, String tag, String text) {}

    static {
        System.loadLibrary("cvjavatest");
    }

    private NativeLog() {}

    /** Starts capturing (again), dropping what was captured so far. */
    public static native void start();

    /** Writes one line through the Android log, as native code would. */
    public static native void write(int priority, String tag, String text);

    // Captured lines as "priority\0tag\0text\0" records.
    private static native byte[] captured();

    public static List<Line> lines() {
        String[] fields = new String(captured(), StandardCharsets.UTF_8).split("\0", -1);
        List<Line> lines = new ArrayList<>();
        for (int i = 0; i + 2 < fields.length; i += 3) {
            lines.add(new Line(Integer.parseInt(fields[i]), fields[i + 1], fields[i + 2]));
        }
        return lines;
    }

    public static boolean contains(int priority, String tag, String text) {
        return lines().contains(new Line(priority, tag, text));
    }
}
