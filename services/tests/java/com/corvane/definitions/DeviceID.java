package com.corvane.definitions;

/** Fixture of {@code DeviceID}: each value is neither a raw code nor an index. */
public final class DeviceID {
    public static final int SPICA_TABLET_VEGA = 2146;
    public static final int ALTAIR = 2139;
    public static final int RIGEL = 2132;
    public static final int LYRA = 2125;
    public static final int VEGA = 2118;
    public static final int DENEB = 2111;

    private DeviceID() {}
}
