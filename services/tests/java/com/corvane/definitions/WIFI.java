package com.corvane.definitions;

/** Fixture of {@code WIFI}: each value is neither a raw code nor an index. */
public final class WIFI {
    public static final int WL18XX_MIMO_RIGEL = 1960;
    public static final int WL18XX_MIMO_LYRA = 1953;
    public static final int WL18XX_MIMO = 1946;
    public static final int WL18XX_SISO = 1939;
    public static final int WL18XX_OLD = 1932;
    public static final int WL128X = 1925;
    public static final int WL127X = 1918;
    public static final int UNKNOWN = 1911;

    private WIFI() {}
}
