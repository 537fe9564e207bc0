package com.corvane.testing;

/**
 * The imager's command processor behind /dev/zevo_vaz of this test JVM's device root, following
 * power_enable (the native test imager engine, see cvtest/fake_imager_engine.h). It starts in
 * its application "APPL1.2.0.1" with compatibility ID 1, family "KR7342" and CPLD "CPLD-0003".
 */
public final class FakeImagerEngine {
    static {
        System.loadLibrary("cvjavafakehw");
    }

    public static final int OFF = 0;
    public static final int APPLICATION = 1;
    public static final int BOOTLOADER = 2;
    public static final int UPDATING = 3;

    private FakeImagerEngine() {}

    /** Creates the node and the power_enable FIFO and routes the node; once per JVM. */
    public static native void install();

    public static native void setApplicationVersion(String version);

    public static native void setCompatibilityId(int id);

    /** Answered in the application only; null: refused. */
    public static native void setCpldVersion(String version);

    public static native void setMode(int mode);

    public static native int mode();

    /** The image the bootloader waits for; once whole the application runs as newVersion. */
    public static native void expectImage(byte[] image, String newVersion);

    /** That frame of every update (counted from 1) is answered with code and not kept; 0: none. */
    public static native void answerFrame(int frame, int code);

    /** Bytes of every frame taken since the last start of an update. */
    public static native byte[] image();

    /** Everything written to power_enable so far. */
    public static native String powerWrites();

    /** Messages of the successful transfers, as FakeI2cEngine.messages() gives them. */
    public static native String[] messages();

    public static native void clearMessages();

    /** The ID code the CPLD behind the bridge answers (4 bytes; it starts as 41 2B 30 43). */
    public static native void setCpldIdCode(byte[] id);

    /** The CPLD's programmed NVCM0 rows, concatenated. */
    public static native byte[] cpldRows();

    /** From the command-th bridge frame after this call on, transfers fail until power returns. */
    public static native void silentFromBridgeCommand(int command);
}
