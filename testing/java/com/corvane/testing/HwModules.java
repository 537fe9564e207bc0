package com.corvane.testing;

/** Hardware modules in this test JVM's device tree. */
public final class HwModules {
    static {
        System.loadLibrary("cvjavafakehw");
    }

    private HwModules() {}

    /**
     * Makes /system/lib/hw a link to the staged module folder; staged modules are named
     * &lt;id&gt;.vega.so, so the test also sets the property ro.product.board to "vega".
     */
    public static native void linkStaged();
}
