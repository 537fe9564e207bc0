package com.corvane.definitions;

/** Fixture of {@code Reader}: each value is neither a raw code nor an index. */
public final class Reader {
    public static final int ZIRRA = 1767;
    public static final int QUARZO2_CV = 1760;
    public static final int QUARZO2_RED = 1753;
    public static final int QUARZO_RED = 1746;
    public static final int FERROX = 1739;
    public static final int QUARZO2 = 1732;
    public static final int SE4500 = 1725;
    public static final int QUARZO = 1718;
    public static final int UNKNOWN = 1711;

    private Reader() {}
}
