package com.corvane.formatter;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;

class StandardFormatterTest {
    private final StandardFormatter formatter = new StandardFormatter();

    private static byte[] bytes(String text) {
        return text.getBytes(StandardCharsets.ISO_8859_1);
    }

    private static String text(byte[] data, int length) {
        return new String(data, 0, length, StandardCharsets.ISO_8859_1);
    }

    private static byte[] filled(int size) {
        byte[] data = new byte[size];
        Arrays.fill(data, (byte) '.');
        return data;
    }

    @Test
    void copyConversionsWriteOutAndLeaveInput() {
        byte[] in = bytes("0CSSBD");
        byte[] out = filled(12);
        assertEquals(10, formatter.code32Conversion(in, 6, out, 12));
        assertEquals("A012345676..", text(out, 12));
        assertEquals("0CSSBD", text(in, 6));

        in = bytes("01234565");
        out = filled(12);
        assertEquals(12, formatter.upcEtoUpcA(in, 8, out, 12));
        assertEquals("012345000065", text(out, 12));

        in = bytes("A1234B");
        out = filled(8);
        assertEquals(5, formatter.CodabarFormatter(in, 6, out, 8, 1));
        assertEquals("A123B...", text(out, 8));

        in = bytes("A12345678901234B");
        out = filled(20);
        assertEquals(-17, formatter.CodabarFormatter(in, 16, out, 20, 8));
        assertEquals("1 2345 67890 1234", text(out, 17));
        assertEquals("A12345678901234B", text(in, 16));
    }

    @Test
    void inPlaceConversionsReachJava() {
        byte[] data = bytes("+A+B");
        assertEquals(2, formatter.code39FullAsciiConversion(data, 4));
        assertEquals("ab+B", text(data, 4));

        data = bytes("9770317847001");
        assertEquals(8, formatter.convertToISSN(data, 13));
        assertEquals("03178471", text(data, 8));

        // The bytes after the ISBN-10 keep their old values.
        data = bytes("9780306406157");
        assertEquals(10, formatter.convertToISBN(data, 13));
        assertEquals("0306406152157", text(data, 13));

        data = bytes("9780804429573");
        assertEquals(10, formatter.convertToISBN(data, 13));
        assertEquals("080442957X", text(data, 10));
    }

    @Test
    void checkReadsOnly() {
        byte[] data = bytes("A12345B");
        assertEquals(1, formatter.codabarCheckMod16(data, 7));
        assertEquals(0, formatter.codabarCheckMod16(bytes("A1B"), 3));
        assertEquals("A12345B", text(data, 7));
    }

    @Test
    void ausPostalFormatterLeavesItsInputUnchanged() {
        byte[] in = bytes("59,12345678,0000010023333333");
        byte[] before = in.clone();
        byte[] out = filled(40);
        assertEquals(27, formatter.ausPostalFormatter(in, in.length, out, out.length));
        assertEquals("59,12345678,ABC,24 14 41 45", text(out, 27));
        assertArrayEquals(before, in);

        in = bytes("11,39987520");
        out = filled(23);
        assertEquals(23, formatter.ausPostalFormatter(in, 11, out, 23));
        assertEquals("11,39987520,50 25 52 50", text(out, 23));
        assertEquals(0, formatter.ausPostalFormatter(in, 11, filled(12), 12));
    }

    @Test
    void lengthsAreClampedToTheArrays() {
        byte[] out = filled(10);
        assertEquals(10, formatter.code32Conversion(bytes("0CSSBD"), 100, out, 1000));
        assertEquals("A012345676", text(out, 10));

        byte[] data = bytes("9780306406157");
        assertEquals(10, formatter.convertToISBN(data, Integer.MAX_VALUE));
        assertEquals("0306406152157", text(data, 13));

        byte[] in = bytes("11,39987520");
        out = filled(23);
        assertEquals(23, formatter.ausPostalFormatter(in, 5000, out, 5000));
        assertEquals("11,39987520,50 25 52 50", text(out, 23));

        // The input's real length decides: an out too small stays too small.
        out = filled(9);
        assertEquals(0, formatter.upcEtoUpcA(bytes("01234565"), 8, out, 12));
        assertEquals(".........", text(out, 9));
    }

    @Test
    void negativeLengthsCountAsZero() {
        byte[] data = bytes("+A+B");
        assertEquals(0, formatter.code39FullAsciiConversion(data, -4));
        assertEquals("+A+B", text(data, 4));
        data = bytes("9780306406157");
        assertEquals(0, formatter.convertToISBN(data, -13));
        assertEquals(0, formatter.convertToISSN(data, Integer.MIN_VALUE));
        assertEquals("9780306406157", text(data, 13));
        assertEquals(1, formatter.codabarCheckMod16(bytes("A1B"), -3));  // nothing to check

        byte[] out = filled(20);
        assertEquals(0, formatter.code32Conversion(bytes("0CSSBD"), -6, out, 20));
        assertEquals(0, formatter.CodabarFormatter(bytes("A1234B"), 6, out, -8, 0));
        assertEquals(0, formatter.upcEtoUpcA(bytes("01234565"), 8, out, -12));
        assertEquals(0, formatter.ausPostalFormatter(bytes("11,39987520"), -11, out, 20));
        assertEquals(0, formatter.ausPostalFormatter(bytes("11,39987520"), 11, out, -20));
        assertEquals("....................", text(out, 20));
    }

    @Test
    void nullArraysAnswerZeroAndChangeNothing() {
        byte[] data = bytes("+A+B");
        assertEquals(0, formatter.code39FullAsciiConversion(null, 4));
        assertEquals(0, formatter.codabarCheckMod16(null, 3));
        assertEquals(0, formatter.convertToISSN(null, 13));
        assertEquals(0, formatter.convertToISBN(null, 13));

        byte[] out = filled(24);
        assertEquals(0, formatter.code32Conversion(null, 6, out, 24));
        assertEquals(0, formatter.CodabarFormatter(null, 6, out, 24, 0));
        assertEquals(0, formatter.upcEtoUpcA(null, 8, out, 24));
        assertEquals(0, formatter.ausPostalFormatter(null, 11, out, 24));
        assertEquals("........................", text(out, 24));

        assertEquals(0, formatter.code32Conversion(data, 4, null, 10));
        assertEquals(0, formatter.CodabarFormatter(data, 4, null, 10, 0));
        assertEquals(0, formatter.upcEtoUpcA(data, 4, null, 12));
        assertEquals(0, formatter.ausPostalFormatter(data, 4, null, 24));
        assertEquals("+A+B", text(data, 4));
    }

    @Test
    void ausPostalCallsFromManyThreadsDoNotMix() throws Exception {
        String[][] cases = {
                {"11,39987520", "11,39987520,50 25 52 50"},
                {"59,12345678,1002010033333333", "59,12345678,3210,2 48 40 11"},
                {"62,39987520,0102101112202122300001021011123",
                        "62,39987520,123456789012345,27 23 19 35"},
                {"45,00000000", "45,00000000,40 44 43 41"},
        };
        ExecutorService pool = Executors.newFixedThreadPool(8);
        try {
            List<Future<Integer>> results = new ArrayList<>();
            for (int t = 0; t < 8; ++t) {
                String[] c = cases[t % cases.length];
                Callable<Integer> task = () -> {
                    int good = 0;
                    for (int i = 0; i < 2000; ++i) {
                        byte[] out = new byte[64];
                        int n = formatter.ausPostalFormatter(bytes(c[0]), c[0].length(), out, 64);
                        good += text(out, n).equals(c[1]) ? 1 : 0;
                    }
                    return good;
                };
                results.add(pool.submit(task));
            }
            for (Future<Integer> result : results) {
                assertEquals(2000, result.get());
            }
        } finally {
            pool.shutdown();
        }
    }
}
