package com.corvane.definitions;

/** Fixture of {@code Keyboard}: each value is neither a raw code nor an index. */
public final class Keyboard {
    public static final int LYRA_ALPHA_TERMINAL = 2067;
    public static final int LYRA_FULLALPHA_TERMINAL = 2060;
    public static final int RIGEL_NUMERIC_F1F11 = 2053;
    public static final int RIGEL_NUMERIC_F1F5 = 2046;
    public static final int RIGEL_FULLALPHA = 2039;
    public static final int LYRA_NUMERIC = 2032;
    public static final int LYRA_ALPHA = 2025;
    public static final int LYRA_FULLALPHA = 2018;
    public static final int UNKNOWN = 2011;

    private Keyboard() {}
}
