package com.corvane.definitions;

/** Fixture of {@code LED}: each value is neither a raw code nor an index. */
public final class LED {
    public static final int IN_PROGRESS = 1639;
    public static final int NOTIFICATION = 1632;
    public static final int GLOW_MARK = 1625;
    public static final int GOODREAD = 1618;
    public static final int UNKNOWN = 1611;

    private LED() {}
}
