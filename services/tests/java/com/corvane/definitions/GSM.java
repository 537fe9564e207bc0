package com.corvane.definitions;

/** Fixture of {@code GSM}: each value is neither a raw code nor an index. */
public final class GSM {
    public static final int PH8 = 1518;
    public static final int UNKNOWN = 1511;

    private GSM() {}
}
