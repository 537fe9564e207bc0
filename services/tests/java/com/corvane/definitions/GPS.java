package com.corvane.definitions;

/** Fixture of {@code GPS}: each value is neither a raw code nor an index. */
public final class GPS {
    public static final int UBLOX = 1418;
    public static final int UNKNOWN = 1411;

    private GPS() {}
}
