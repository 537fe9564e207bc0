package com.corvane.definitions;

/** Fixture of {@code SecureBoot}: each value is neither a raw code nor an index. */
public final class SecureBoot {
    public static final int ENABLED = 1218;
    public static final int DISABLED = 1211;

    private SecureBoot() {}
}
