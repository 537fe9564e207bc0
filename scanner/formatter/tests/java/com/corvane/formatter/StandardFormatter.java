package com.corvane.formatter;

/** Stand-in of the Java formatter class: the natives exactly as libsymbolformat registers them. */
public class StandardFormatter {
    static {
        System.loadLibrary("symbolformat");
    }

    public native int code32Conversion(byte[] in, int inLength, byte[] out, int outLength);

    public native int code39FullAsciiConversion(byte[] data, int length);

    public native int codabarCheckMod16(byte[] data, int length);

    public native int CodabarFormatter(byte[] in, int inLength, byte[] out, int outLength,
            int flags);

    public native int upcEtoUpcA(byte[] in, int inLength, byte[] out, int outLength);

    public native int convertToISSN(byte[] data, int length);

    public native int convertToISBN(byte[] data, int length);

    public native int ausPostalFormatter(byte[] in, int inLength, byte[] out, int outLength);
}
