package com.corvane.testing;

import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;

/**
 * A fake kernel nl80211 family for this test JVM (the native test fake on the generic-netlink
 * seam): "nl80211" resolves to the id installed, commands are answered from scripts, and every
 * request is recorded. Attribute bytes for the scripts are built with the helpers below.
 */
public final class FakeNl80211 {
    static {
        System.loadLibrary("cvjavafakehw");
    }

    private FakeNl80211() {}

    /** Routes every later connection of the JVM to a new fake resolving "nl80211" to familyId. */
    public static native void install(int familyId);

    /** The controller does not know "nl80211". */
    public static native void unknownFamily();

    /** Connects fail with error (a negative libnl error). */
    public static native void failConnect(int error);

    /** Answers command with these messages (attribute bytes each); none: only the ACK. */
    public static native void answer(int command, byte[][] messages);

    /** Answers command with an error (a positive errno value). */
    public static native void fail(int command, int errno);

    /** Every request of command, in order: generic-netlink header and attributes. */
    public static native byte[][] requests(int command);

    public static byte[] u8(int type, int value) {
        return attr(type, new byte[] {(byte) value});
    }

    public static byte[] u16(int type, int value) {
        return attr(type, le(value, 2));
    }

    public static byte[] u32(int type, int value) {
        return attr(type, le(value, 4));
    }

    public static byte[] flag(int type) {
        return attr(type, new byte[0]);
    }

    /** A text attribute with its NUL; the text's bytes as given (ISO-8859-1 keeps every byte). */
    public static byte[] string(int type, String text) {
        return attr(type, (text + "\0").getBytes(StandardCharsets.ISO_8859_1));
    }

    public static byte[] nested(int type, byte[]... attrs) {
        return attr(type | 0x8000, concat(attrs));
    }

    public static byte[] concat(byte[]... parts) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (byte[] part : parts) {
            out.writeBytes(part);
        }
        return out.toByteArray();
    }

    /** The payload of the top-level attribute type of a request, or null. */
    public static byte[] attribute(byte[] request, int type) {
        ByteBuffer buffer = ByteBuffer.wrap(request).order(ByteOrder.LITTLE_ENDIAN);
        int offset = 4; // generic-netlink header
        while (offset + 4 <= request.length) {
            int length = buffer.getShort(offset) & 0xffff;
            int attrType = buffer.getShort(offset + 2) & 0x3fff;
            if (length < 4 || offset + length > request.length) {
                return null;
            }
            if (attrType == type) {
                byte[] payload = new byte[length - 4];
                System.arraycopy(request, offset + 4, payload, 0, payload.length);
                return payload;
            }
            offset += (length + 3) & ~3;
        }
        return null;
    }

    private static byte[] attr(int type, byte[] payload) {
        int length = 4 + payload.length;
        byte[] out = new byte[(length + 3) & ~3];
        out[0] = (byte) length;
        out[1] = (byte) (length >> 8);
        out[2] = (byte) type;
        out[3] = (byte) (type >> 8);
        System.arraycopy(payload, 0, out, 4, payload.length);
        return out;
    }

    private static byte[] le(int value, int size) {
        byte[] out = new byte[size];
        for (int i = 0; i < size; ++i) {
            out[i] = (byte) (value >> (8 * i));
        }
        return out;
    }
}
