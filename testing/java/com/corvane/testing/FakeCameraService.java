package com.corvane.testing;

/**
 * The camera service of this test JVM (the native test camera service), installed on first use
 * and kept for the JVM's life: cameras with their offered preview sizes, what the camera client
 * did, and preview frames that reach the client on the service's own thread, as binder threads
 * deliver them.
 */
public final class FakeCameraService {
    static {
        System.loadLibrary("cvjavafakehw");
    }

    private FakeCameraService() {}

    /** Camera id exists and offers supportedSizes ("640x480,752x480"). */
    public static native void addCamera(int id, String supportedSizes);

    /** Every connect attempt, as "<camera id> <client name> <uid> <accepted>". */
    public static native String[] connects();

    public static native boolean connected(int id);

    public static native boolean previewRunning(int id);

    public static native int startPreviewCalls(int id);

    public static native int stopPreviewCalls(int id);

    public static native int disconnects(int id);

    /** Every preview-callback flag value the client set, in order. */
    public static native int[] callbackFlags(int id);

    /** Preview size of the accepted parameters ("752x480"), empty before any. */
    public static native String previewSize(int id);

    /**
     * Sends one NV21 preview frame (see {@link #luminance}, then chroma) and waits until the
     * client's callback has returned: true when the frame reached a client.
     */
    public static native boolean sendPreviewFrame(int id, int width, int height, int seed);

    /** The luminance plane of such a frame: byte i is seed + i, wrapping. */
    public static byte[] luminance(int width, int height, int seed) {
        byte[] plane = new byte[width * height];
        for (int i = 0; i < plane.length; i++) {
            plane[i] = (byte) (seed + i);
        }
        return plane;
    }
}
