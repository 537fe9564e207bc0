package com.corvane.definitions;

/** Fixture of {@code Boot}: each value is neither a raw code nor an index. */
public final class Boot {
    public static final int ENTERPRISE_RESET = 1132;
    public static final int FACTORY_RESET = 1125;
    public static final int RESET = 1118;
    public static final int UNKNOWN = 1111;

    private Boot() {}
}
