/*
 * Checks the Australia Post code against fixed bar strings: whole-barcode building per layout, the
 * field encoders and fill, the N and C customer-information decoders, the display formatter and
 * the raw-bars normalizer. Parity is checked on its own terms by recomputing Reed-Solomon
 * syndromes over GF(64) with a separate multiply, not by asking the encoder. Buffers come from
 * GuardedBuffer, so each case also shows that nothing is written past the size handed over, and
 * the formatter cases show that the input is left unchanged. Later tests reuse kBarcodes rows by
 * index, so the table's order matters.
 */
#include "auspost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guarded_buffer.h"

using formatter_test::GuardedBuffer;

namespace {

// GF(64) on x^6 + x + 1, written independently of the encoder.
unsigned gfMultiply(unsigned a, unsigned b) {
    // This is shift-and-add: each set bit of b adds the current a, and a is multiplied by x at
    // each step; once it reaches degree 6 (bit 0x40), xoring 0x43 reduces it by the polynomial.
    unsigned product = 0;
    for (; b; b >>= 1) {
        if (b & 1) {
            product ^= a;
        }
        a <<= 1;
        if (a & 0x40) {
            a ^= 0x43;
        }
    }
    return product;
}

// The symbols of a whole barcode, from bar 3 to the end of the parity.
std::vector<unsigned> symbolsOf(const std::string& bars) {
    std::vector<unsigned> symbols;
    // Index 2 is bar 3. Each symbol is three base-4 bars, and the final two bars are left out: a
    // 37-bar text gives p = 2 to 32, that is 11 symbols, while 52 bars give 16 and 67 bars give
    // 21.
    for (size_t p = 2; p + 3 <= bars.size() - 2; p += 3) {
        symbols.push_back(16 * (bars[p] - '0') + 4 * (bars[p + 1] - '0') + (bars[p + 2] - '0'));
    }
    return symbols;
}

// Syndromes at alpha^1..alpha^4 of the code word, first symbol highest degree.
std::vector<unsigned> syndromes(const std::string& bars) {
    const std::vector<unsigned> symbols = symbolsOf(bars);
    std::vector<unsigned> result;
    unsigned alphaPower = 1;
    for (int i = 1; i <= 4; ++i) {
        // alpha is x, that is 2, so alphaPower runs 2, 4, 8, 16; Horner's rule then evaluates the
        // symbol polynomial there, and a valid code word gives four zeros.
        alphaPower = gfMultiply(alphaPower, 2);
        unsigned value = 0;
        for (unsigned s : symbols) {
            value = gfMultiply(value, alphaPower) ^ s;
        }
        result.push_back(value);
    }
    return result;
}

struct BarcodeCase {
    const char* fcc;
    const char* dpid;
    const char* info;
    const char* bars;
};

// Each bars text is the exact expected builder output, start and stop bars included.
const BarcodeCase kBarcodes[] = {
        {"11", "39987520", "", "1301011030302221120200330212131030213"},
        {"11", "12345678", "", "1301010102101112202122312223010303313"},
        {"45", "00000000", "", "1311120000000000000000322023022322113"},
        {"87", "99999999", "", "1322213030303030303030310233020200213"},
        {"92", "12345678", "", "1330020102101112202122321010331320313"},
        // 52 bars: 16 raw bars, or characters C-encoded.
        {"59", "12345678", "1002010033333333",
         "1312300102101112202122100201003333333300230022002313"},
        {"59", "12345678", "0123012301230123",
         "1312300102101112202122012301230123012302000100310313"},
        {"59", "39987520", "3210", "1312301030302221120200302301300222333323201203011313"},
        {"59", "12345678", "ABC", "1312300102101112202122000001002333333312003222123113"},
        // 67 bars.
        {"62", "39987520", "Hello World",
         "1320021030302221120200021033133133223003211223232133321021212012313"},
        {"44", "87654321", "#az 9",
         "1311112221201211100201013023333003322333333333333333310101021130313"},
        {"44", "39987520", "0000000000000000000000000000003",
         "1311111030302221120200000000000000000000000000000000303032320200113"},
};

TEST(AusPostBarcode, BuildsBarcodesWithValidParity) {
    for (const BarcodeCase& c : kBarcodes) {
        SCOPED_TRACE(std::string(c.fcc) + "," + c.dpid + "," + c.info);
        GuardedBuffer out(kAusPostBarTextSize);
        int count = 0;
        ASSERT_EQ(kAusPostOk, BuildBarcode(c.fcc, c.dpid, c.info, out.chars(), &count));
        const std::string expected = c.bars;
        EXPECT_EQ(static_cast<int>(expected.size()), count);
        EXPECT_EQ(expected, out.text(count));
        // The terminator after count is part of the result, checked along with the guard.
        EXPECT_EQ('\0', out.chars()[count]);
        EXPECT_TRUE(out.guardIntact());
        EXPECT_EQ(std::vector<unsigned>(4, 0), syndromes(out.text(count)));
        // The last parity symbols, lowest degree first, are the barcode's last four symbols.
        const std::vector<unsigned> symbols = symbolsOf(expected);
        // GetParitySymbols takes no arguments, so it is read right after the BuildBarcode whose
        // parity it should report.
        const unsigned char* parity = GetParitySymbols();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(symbols[symbols.size() - 1 - i], parity[i]) << i;
        }
    }
}

TEST(AusPostBarcode, PerLayoutBuildersMatch) {
    char bars[kAusPostBarTextSize];
    // Each builder overwrites the same array, and each expected text is the kBarcodes row with the
    // same fields.
    ASSERT_EQ(kAusPostOk, BuildBarcode37(bars, "11", "39987520"));
    EXPECT_STREQ(kBarcodes[0].bars, bars);
    ASSERT_EQ(kAusPostOk, BuildBarcode52(bars, "59", "12345678", "ABC"));
    EXPECT_STREQ(kBarcodes[8].bars, bars);
    ASSERT_EQ(kAusPostOk, BuildBarcode67(bars, "62", "39987520", "Hello World"));
    EXPECT_STREQ(kBarcodes[9].bars, bars);
}

TEST(AusPostBarcode, RefusesBadFields) {
    struct Case {
        const char* fcc;
        const char* dpid;
        const char* info;
        int result;
    };
    const Case cases[] = {
            {"00", "12345678", "", kAusPostInvalidFcc},
            {"1", "12345678", "", kAusPostInvalidFcc},
            {"11", "1234567A", "", kAusPostInvalidSortingCode},
            {"11", "1234567", "", kAusPostInvalidSortingCode},
            {"11", "", "", kAusPostInvalidSortingCode},
            {"59", "12345678", "AB!", kAusPostInvalidCustomerInfo},
            {"59", "12345678", "000000000000000x", kAusPostInvalidCustomerInfo},
            {"62", "12345678", "A_", kAusPostInvalidCustomerInfo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fcc) + "," + c.dpid + "," + c.info);
        GuardedBuffer out(kAusPostBarTextSize);
        // count starts at -1 so a refused build can be seen to leave it unwritten; the buffer must
        // also keep its '.' fill in every byte.
        int count = -1;
        EXPECT_EQ(c.result, BuildBarcode(c.fcc, c.dpid, c.info, out.chars(), &count));
        EXPECT_EQ(-1, count);
        EXPECT_EQ(std::string(kAusPostBarTextSize, '.'), out.all());
    }
}

TEST(AusPostBarcode, ResultTexts) {
    const char* const texts[] = {
            "Barcode successfully encoded", "Invalid Format Control field",
            "Invalid Sorting Code field",   "Invalid customer information field",
            "Unable to encode data",        "Invalid barcode range",
            "Unable to decode data"};
    for (int i = 0; i < 7; ++i) {
        // bcmsg must hold these seven texts in exactly this order.
        EXPECT_STREQ(texts[i], bcmsg[i]);
    }
}

TEST(AusPostBarcode, ParityRefusesNonSymbols) {
    char bars[kAusPostBarTextSize] = "1301011030302221120200x30212131030213";
    // The 'x' at bar 23 is not a bar value; the same text is refused at lengths 16 and 70 too.
    EXPECT_EQ(kAusPostEncodeFailed, AppendRSParity(bars, 37));
    EXPECT_EQ(kAusPostEncodeFailed, AppendRSParity(bars, 16)); // no data symbol
    EXPECT_EQ(kAusPostEncodeFailed, AppendRSParity(bars, 70)); // longer than any barcode
}

// Field encoders over positions 3..8 of a marked text: they write only inside the field.
TEST(AusPostFields, EncodeInsideTheirField) {
    using Encoder = int (*)(char*, int, int, const char*);
    struct Case {
        const char* name;
        Encoder encode;
        int from;
        int to;
        const char* text;
        int result;
        const char* bars; // the whole ten-character text afterwards
    };
    // Positions are 1-based, so 3..8 covers characters 2 to 7. Unused bars after the text become
    // '3' fillers and text past the field is cut off. A character that cannot be encoded leaves
    // spaces in its slot while encoding goes on. N needs an even field and fails on too short a
    // text, leaving blanks. C writes only whole triples, turning a spare bar into '3'. Z takes
    // only A to Z. A start of 0, or a start after the end, writes nothing.
    const Case cases[] = {
            {"B", ConvertB, 3, 8, "012", kAusPostOk, "xx012333xx"},
            {"B", ConvertB, 3, 8, "0123012", kAusPostOk, "xx012301xx"},
            {"B", ConvertB, 3, 8, "0142", kAusPostEncodeFailed, "xx01 233xx"},
            {"N", ConvertN, 3, 8, "975", kAusPostOk, "xx302112xx"},
            {"N", ConvertN, 3, 8, "9A5", kAusPostEncodeFailed, "xx30  12xx"},
            {"N", ConvertN, 3, 8, "9", kAusPostEncodeFailed, "xx30    xx"},
            {"N", ConvertN, 3, 7, "97", kAusPostInvalidRange, "xxxxxxxxxx"},
            {"C", ConvertC, 3, 8, "Ab", kAusPostOk, "xx000030xx"},
            {"C", ConvertC, 3, 8, "A", kAusPostOk, "xx000333xx"},
            {"C", ConvertC, 3, 9, "ABC", kAusPostOk, "xx0000013x"}, // C does not fit
            {"C", ConvertC, 3, 8, "!9", kAusPostEncodeFailed, "xx   322xx"},
            {"Z", ConvertZ, 3, 8, "AZ", kAusPostOk, "xx000221xx"},
            {"Z", ConvertZ, 3, 8, "a9", kAusPostEncodeFailed, "xx      xx"},
            {"B", ConvertB, 0, 8, "0", kAusPostInvalidRange, "xxxxxxxxxx"},
            {"C", ConvertC, 5, 4, "A", kAusPostInvalidRange, "xxxxxxxxxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Convert") + c.name + " " + std::to_string(c.from) + ".." +
                     std::to_string(c.to) + " \"" + c.text + "\"");
        char bars[] = "xxxxxxxxxx";
        EXPECT_EQ(c.result, c.encode(bars, c.from, c.to, c.text));
        EXPECT_STREQ(c.bars, bars);
    }
}

TEST(AusPostFields, FillsOrRefusesRange) {
    char bars[] = "xxxxxxxx";
    // Fill writes '3' over bars 2 to 4; a bad range returns before writing, so the earlier fill
    // survives.
    EXPECT_EQ(kAusPostOk, ConvertFill(bars, 2, 4));
    EXPECT_STREQ("x333xxxx", bars);
    EXPECT_EQ(kAusPostInvalidRange, ConvertFill(bars, 5, 4));
    EXPECT_EQ(kAusPostInvalidRange, ConvertFill(bars, 0, 4));
    EXPECT_STREQ("x333xxxx", bars);
}

TEST(AusPostDecode, DecodesNThenCThenCopies) {
    struct Case {
        const char* bars;
        int kind;
        const char* text;
    };
    // kind 1 is N, 2 is C, and 0 copies the bars unchanged. Example: 10 02 01 00 read as 3 2 1 0,
    // then the 33 pairs are trailing fillers; sixteen '3's therefore decode as an empty N text.
    const Case cases[] = {
            {"1002010033333333", 1, "3210"},
            {"0102101112202122300001021011123", 1, "123456789012345"},
            {"3333333333333333", 1, ""},
            {"0000010023333333", 2, "ABC"},
            {"0003003333333333", 2, "A1"},
            {"0211300030133223333333333333333", 2, "Hi #9"},
            {"0123012301230123", 2, "F2phF"},
            // A then B also read as N pairs 00 00 01: the N reading wins.
            {"0000013333333333", 1, "001"},
            {"0300000000000000", 0, "0300000000000000"}, // neither: the last bar is not '3'
            {"03x", 0, "03x"},
    };
    for (const Case& c : cases) {
        char out[kAusPostBarTextSize];
        EXPECT_EQ(c.kind, DecodeCustomerInfo(out, c.bars)) << c.bars;
        EXPECT_STREQ(c.text, out) << c.bars;
    }
}

TEST(AusPostDecode, CDropsOnlyTrailingFillers) {
    char out[kAusPostBarTextSize];
    // A leading 333 is the character 'z', and only triples at the end count as fillers. Sixteen
    // bars leave one bar after five triples; here it is '0', so decoding fails. A failed N decode
    // keeps what it had: 00 00 01 00 give "0010" before 23 fails.
    EXPECT_EQ(kAusPostOk, ApplyDecodeC(out, "0000013333333333"));
    EXPECT_STREQ("AB", out);
    EXPECT_EQ(kAusPostOk, ApplyDecodeC(out, "3330003333333333"));
    EXPECT_STREQ("zA", out);
    EXPECT_EQ(kAusPostOk, ApplyDecodeC(out, "3333333333333333"));
    EXPECT_STREQ("", out);
    EXPECT_EQ(kAusPostDecodeFailed, ApplyDecodeC(out, "0000000000000000"));
    EXPECT_EQ(kAusPostDecodeFailed, ApplyDecodeN(out, "0000010023333333"));
    EXPECT_STREQ("0010", out);
}

struct FormatCase {
    std::string in;
    int outLength;
    std::string out; // what is answered; empty: 0
};

void checkFormat(const FormatCase& c) {
    SCOPED_TRACE("\"" + c.in + "\" outLength " + std::to_string(c.outLength));
    // The input buffer holds exactly the text, so in.all() and its guard show the formatter wrote
    // nothing into its input.
    GuardedBuffer in(static_cast<int>(c.in.size()), c.in);
    GuardedBuffer out(c.outLength);
    const int answer = AusPostalFormatter(in.data(), in.size(), out.data(), out.size());
    EXPECT_EQ(static_cast<int>(c.out.size()), answer);
    EXPECT_EQ(c.out, out.text(answer));
    EXPECT_EQ(c.in, in.all());
    EXPECT_TRUE(in.guardIntact());
    EXPECT_TRUE(out.guardIntact());
}

TEST(AusPostFormatter, FormatsWithParity) {
    // The answer is FCC, DPID, the decoded info when there is one, then four parity numbers
    // separated by spaces; "11,39987520,50 25 52 50" is 23 characters, so an outLength of exactly
    // 23 fits. Info decoded neither way is copied as it stands and still gets parity.
    const FormatCase cases[] = {
            {"11,39987520", 64, "11,39987520,50 25 52 50"},
            {"11,39987520", 23, "11,39987520,50 25 52 50"}, // exactly enough room
            {"11,12345678", 64, "11,12345678,26 44 19 15"},
            {"45,00000000", 64, "45,00000000,40 44 43 41"},
            {"11,123456789", 64, "11,12345678,26 44 19 15"}, // only eight DPID digits count
            {"59,12345678,1002010033333333", 64, "59,12345678,3210,2 48 40 11"},
            {"59,12345678,0000010023333333", 64, "59,12345678,ABC,24 14 41 45"},
            {"59,12345678,0003003333333333", 64, "59,12345678,A1,3 19 35 10"},
            {"59,12345678,0300000000000000", 64, "59,12345678,0300000000000000,59 38 61 29"},
            {"62,39987520,0211300030133223333333333333333", 64, "62,39987520,Hi #9,55 42 45 34"},
            {"62,39987520,0102101112202122300001021011123", 64,
             "62,39987520,123456789012345,27 23 19 35"},
    };
    for (const FormatCase& c : cases) {
        checkFormat(c);
    }
}

TEST(AusPostFormatter, NoParityWhenTheBarcodeCannotBeRebuilt) {
    // When the fields cannot rebuild a barcode, the text ends in a bare comma with no parity.
    const FormatCase cases[] = {
            {"00,12345678", 64, "00,12345678,"},
            {"00,12345678,1002010033333333", 64, "00,12345678,3210,"},
            {"11,1234567A", 64, "11,1234567A,"},
            {"11123456789", 64, "11123456789,"}, // no comma: no DPID
            // Decoded neither way, copied; its 'x' then fails the rebuild.
            {"59,12345678,0000010023333x33", 64, "59,12345678,0000010023333x33,"},
    };
    for (const FormatCase& c : cases) {
        checkFormat(c);
    }
}

TEST(AusPostFormatter, AnswersZeroWithoutRoomOrInput) {
    // Any shortfall answers 0 rather than a cut-off text: "59,12345678,ABC," is 16 characters, so
    // 15 is too small, and adding "24 14 41 45" makes 27, so 26 is too small as well.
    const FormatCase cases[] = {
            {"11,39987520", 12, ""},
            {"11,39987520", 22, ""},                         // no room for the parity text
            {"11,3998752", 64, ""},                          // ten characters
            {"59,12345678,0000010023333333", 15, ""},        // no room for "ABC,"
            {"59,12345678,0000010023333333", 26, ""},        // no room for the parity
            {"62,39987520," + std::string(32, '3'), 64, ""}, // info over 31 characters
    };
    for (const FormatCase& c : cases) {
        checkFormat(c);
    }
}

TEST(AusPostFormatter, SplitsOnlyWithinTheLength) {
    // Java buffers carry no terminator: what follows the length is not input.
    GuardedBuffer in(28, "11,39987520,0300000000000000");
    GuardedBuffer out(40);
    ASSERT_EQ(23, AusPostalFormatter(in.data(), 11, out.data(), out.size()));
    EXPECT_EQ("11,39987520,50 25 52 50", out.text(23));
    EXPECT_EQ("11,39987520,0300000000000000", in.all());
}

TEST(AusPostNormalize, BuildsFormatterInput) {
    struct Case {
        const char* bars;
        char countChar;
        int outLength;
        int answer;
        std::string out;
    };
    // The room needed is per layout: the 11-character text needs outLength 12, while the 28- and
    // 43-character ones fit exactly. A count character that disagrees with the bars answers 0.
    const Case cases[] = {
            {kBarcodes[0].bars, '%', 12, 11, "11,39987520"},
            {kBarcodes[0].bars, '%', 11, 0, ""},
            {kBarcodes[5].bars, '4', 28, 28, "59,12345678,1002010033333333"},
            {kBarcodes[5].bars, '4', 27, 0, ""},
            {kBarcodes[11].bars, 'C', 43, 43, "44,39987520,0000000000000000000000000000003"},
            {kBarcodes[0].bars, '5', 64, 0, ""},
            // Fewer bars than the count character claims: nothing is read past the text.
            {"1301011030", '%', 64, 0, ""},
            {kBarcodes[0].bars, '4', 64, 0, ""},
            // Pairs are not validated: "33" gives '0' + 12.
            {"1333001030302221120200330212131030213", '%', 12, 11, "<0,39987520"},
    };
    for (const Case& c : cases) {
        GuardedBuffer out(c.outLength);
        const int answer =
                AusPostalRawData2NormalizedFormat(c.bars, c.countChar, out.chars(), out.size());
        EXPECT_EQ(c.answer, answer) << c.bars;
        EXPECT_EQ(c.out, out.text(answer));
        EXPECT_TRUE(out.guardIntact());
    }
}

} // namespace
