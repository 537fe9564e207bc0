package com.corvane.definitions;

/** Fixture of {@code Battery}: each value is neither a raw code nor an index. */
public class Battery {
    public static final int NIMH = 1039;
    public static final int NICD = 1032;
    public static final int LIION = 1025;
    public static final int LIPOLI = 1018;
    public static final int UNKNOWN = 1011;

    public Battery() {}

    /** The battery record the natives build on a Battery object. */
    public class BatteryInfos {
        public final int capacity;
        public final int reserved0;
        public final int reserved1;
        public final String manufacturer;
        public final String serialNumber;
        public final int week;
        public final int year;

        public BatteryInfos(int capacity, int reserved0, int reserved1, String manufacturer,
                String serialNumber, int week, int year) {
            this.capacity = capacity;
            this.reserved0 = reserved0;
            this.reserved1 = reserved1;
            this.manufacturer = manufacturer;
            this.serialNumber = serialNumber;
            this.week = week;
            this.year = year;
        }
    }
}
