#include "symbology.h"

#include <gtest/gtest.h>

#include <string>

#include "guarded_buffer.h"

using formatter_test::GuardedBuffer;

namespace {

using CopyConversion = int (*)(const signed char*, int, signed char*, int);
using InPlaceConversion = int (*)(signed char*, int);

struct CopyCase {
    std::string in;
    int outLength;
    int answer;
    std::string out; // the first |answer| bytes; empty: out untouched
};

// Runs a copy conversion with guard bytes after both buffers; the input never changes.
void checkCopy(CopyConversion convert, const CopyCase& c) {
    SCOPED_TRACE("in \"" + c.in + "\", outLength " + std::to_string(c.outLength));
    GuardedBuffer in(static_cast<int>(c.in.size()), c.in);
    GuardedBuffer out(c.outLength);
    const int answer = convert(in.data(), in.size(), out.data(), out.size());
    EXPECT_EQ(c.answer, answer);
    if (c.out.empty()) {
        EXPECT_EQ(std::string(c.outLength, '.'), out.all());
    } else {
        EXPECT_EQ(c.out, out.text(answer < 0 ? -answer : answer));
    }
    EXPECT_EQ(c.in, in.all());
    EXPECT_TRUE(in.guardIntact());
    EXPECT_TRUE(out.guardIntact());
}

struct InPlaceCase {
    std::string data;
    int answer;
    std::string result; // the first `answer` bytes
};

// Runs an in-place conversion; the bytes after the answer keep their old values unless the
// conversion moved data there, and nothing past the length is touched.
void checkInPlace(InPlaceConversion convert, const InPlaceCase& c) {
    SCOPED_TRACE("data \"" + c.data + "\"");
    GuardedBuffer data(static_cast<int>(c.data.size()), c.data);
    EXPECT_EQ(c.answer, convert(data.data(), data.size()));
    EXPECT_EQ(c.result, data.text(c.answer));
    EXPECT_TRUE(data.guardIntact());
}

TEST(Code32, ConvertsValidCodesOnly) {
    const CopyCase cases[] = {
            {"0CSSBD", 10, 10, "A012345676"},
            {"VJPP8L", 10, 10, "A923456786"},
            {"000000", 12, 10, "A000000000"},
            {"XTPLHS", 10, 10, "A999999992"}, // the largest nine-digit code
            {"XTPLHT", 10, 0, ""},            // check digit fails
            {"0CSSB", 10, 0, ""},             // five characters
            {"0CSSBDD", 10, 0, ""},           // seven characters
            {"0CSABD", 10, 0, ""},            // a vowel is not in the alphabet
            {"0CSSbD", 10, 0, ""},            // nor a lower-case letter
            {"0CSSBD", 9, 0, ""},             // out too small
            // 1,000,000,000 passes the check with a tenth "digit": no code, nothing past '9'.
            {"XTPLJ0", 10, 0, ""},
            {"ZZZZZZ", 10, 0, ""},
    };
    for (const CopyCase& c : cases) {
        checkCopy(Aux32, c);
    }
}

TEST(Code39FullAscii, ConvertsShiftPairs) {
    using namespace std::string_literals;
    const InPlaceCase cases[] = {
            {"%U", 1, "\0"s},
            {"/M", 2, "/M"}, // not a pair: '/' then M on its own
            {"+", 1, "+"},
            {"$A$Z", 2, "\x01\x1A"},
            {"+A+Z", 2, "az"},
            {"%A%E%F%J%K%O%P%T", 8, "\x1B\x1F;?[_{\x7F"},
            {"%V%W%X%Y%Z", 5, "@`\x7F\x7F\x7F"},
            {"/A/L/O/Z", 4, "!,/:"},
            {"/0$1%", 5, "/0$1%"}, // shift characters before a non-letter or last
            {"++A", 2, "+a"},
            {"AB+C$D%U9", 6, "ABc\x04\0"s + "9"},
            {"", 0, ""},
    };
    for (const InPlaceCase& c : cases) {
        checkInPlace(FullAsciiConv, c);
    }
}

TEST(Code39FullAscii, ReadsOnlyWithinLength) {
    GuardedBuffer data(2, "+A");
    EXPECT_EQ(1, FullAsciiConv(data.data(), 1));
    EXPECT_EQ("+A", data.all());
}

TEST(Codabar, LooksUpValues) {
    const std::string alphabet = "0123456789-$:/.+ABCD";
    for (size_t i = 0; i < alphabet.size(); ++i) {
        EXPECT_EQ(static_cast<int>(i), LookUpCodabar(alphabet[i])) << alphabet[i];
    }
    const signed char outside[] = {'E', 'a', '\0', '*', static_cast<signed char>(0xC1)};
    for (signed char c : outside) {
        EXPECT_EQ(kCodabarInvalid, LookUpCodabar(c)) << int(c);
    }
}

TEST(Codabar, ChecksModulo16) {
    struct Case {
        std::string data;
        int length;
        int answer;
    };
    const Case cases[] = {
            {"A1B", 3, 0},      // 16 + 1 + 17 = 34
            {"A12345B", 7, 1},  // 48
            {"A12345B", 6, 0},  // only the length counts: 31
            {"A12E45B", 7, 0},  // a character outside the alphabet
            {"C-$:/.+D", 8, 1}, // 18 + 10 + 11 + 12 + 13 + 14 + 15 + 19 = 112
    };
    for (const Case& c : cases) {
        GuardedBuffer data(static_cast<int>(c.data.size()), c.data);
        EXPECT_EQ(c.answer, CheckMod16(data.data(), c.length)) << c.data;
        EXPECT_EQ(c.data, data.all());
    }
}

TEST(Codabar, FormatsOutput) {
    struct Case {
        std::string in;
        int flags;
        int outLength;
        int answer;
        std::string out;
    };
    const Case cases[] = {
            {"A1234B", 0, 6, 6, "A1234B"},
            {"A1234B", kCodabarHasCheck, 6, 5, "A123B"},
            {"A1234B", kCodabarHasCheck | kCodabarKeepCheck, 6, 6, "A1234B"},
            {"A1234B", kCodabarDropStartStop, 6, 4, "1234"},
            {"A1234B", kCodabarDropStartStop | kCodabarHasCheck, 6, 3, "123"},
            {"A1234B", 0, 5, 0, ""},                      // out too small
            {"A1234B", kCodabarSpacing, 10, 6, "A1234B"}, // no spacing for six characters
            // Spacing: start, stop and check dropped, spaces after input positions 1, 5, 10.
            {"A12345678901234B", kCodabarSpacing, 17, -17, "1 2345 67890 1234"},
            {"A12345678901234B", kCodabarSpacing | kCodabarKeepCheck, 20, -17, "1 2345 67890 1234"},
            {"A123456789012349B", kCodabarSpacing | kCodabarHasCheck, 17, -17, "1 2345 67890 1234"},
            {"A123456789012349B", kCodabarSpacing | kCodabarHasCheck | kCodabarKeepCheck, 17, -17,
             "1 2345 67890 1234"},
            {"A12345678901234B", kCodabarSpacing, 16, 0, ""},
            // Seventeen characters without a check character: no spacing.
            {"A123456789012345B", kCodabarSpacing, 17, 17, "A123456789012345B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in + " flags " + std::to_string(c.flags));
        GuardedBuffer in(static_cast<int>(c.in.size()), c.in);
        GuardedBuffer out(c.outLength);
        const int answer = CodabarFormatter(in.data(), in.size(), out.data(), c.outLength, c.flags);
        EXPECT_EQ(c.answer, answer);
        if (answer != 0) {
            EXPECT_EQ(c.out, out.text(answer < 0 ? -answer : answer));
        }
        EXPECT_EQ(c.in, in.all());
        EXPECT_TRUE(out.guardIntact());
    }
}

// UPC-E and the UPC-A it expands to, one per sixth digit.
const std::pair<std::string, std::string> kUpcPairs[] = {
        {"01234505", "012000003455"}, {"01234515", "012100003455"}, {"01234525", "012200003455"},
        {"01234535", "012300000455"}, {"01234545", "012340000055"}, {"01234555", "012345000055"},
        {"01234565", "012345000065"}, {"01234575", "012345000075"}, {"01234585", "012345000085"},
        {"11234595", "112345000095"},
};

TEST(Upc, ExpandsUpcE) {
    for (const auto& [upcE, upcA] : kUpcPairs) {
        checkCopy(UpcE_to_UpcA, {upcE, 12, 12, upcA});
    }
    checkCopy(UpcE_to_UpcA, {"0123456", 12, 0, ""});                // input too short
    checkCopy(UpcE_to_UpcA, {"01234565", 11, 0, ""});               // out too small
    checkCopy(UpcE_to_UpcA, {"012345X5", 12, 0, ""});               // sixth digit not a digit
    checkCopy(UpcE_to_UpcA, {"012345650", 13, 12, "012345000065"}); // longer buffers
}

TEST(Upc, CompressesUpcA) {
    for (const auto& [upcE, upcA] : kUpcPairs) {
        checkCopy(UpcA_to_UpcE, {upcA, 8, 8, upcE});
    }
    checkCopy(UpcA_to_UpcE, {"012345678905", 8, 0, ""}); // no template fits
    checkCopy(UpcA_to_UpcE, {"01200000345", 8, 0, ""});  // input too short
    checkCopy(UpcA_to_UpcE, {"012000003455", 7, 0, ""}); // out too small
}

TEST(Issn, ConvertsSerialNumbers) {
    const InPlaceCase cases[] = {
            {"9770317847001", 8, "03178471"},
            {"9772434561006", 8, "2434561X"},
            {"977031784700112", 10, "0317847112"}, // two-digit add-on follows
            {"977031784700112345", 13, "0317847112345"},
            {"9780317847001", 0, ""}, // another prefix
            {"977031784700", 0, ""},  // twelve characters
    };
    for (const InPlaceCase& c : cases) {
        checkInPlace(convertToISSN, c);
    }
}

TEST(Isbn, ConvertsBookNumbers) {
    const InPlaceCase cases[] = {
            // The bytes after the ISBN-10 keep their old values.
            {"9780306406157", 10, "0306406152"},
            {"9780804429573", 10, "080442957X"},
            {"9791034304128", 13, "9791034304128"},
            // Five-digit add-ons: 1 to 4 kept whole, 5 without its first digit unless
            // "0000" or "9999", 0 and 6 to 9 dropped.
            {"978030640615712345", 15, "030640615212345"},
            {"978030640615741234", 15, "030640615241234"},
            {"978030640615751234", 14, "03064061521234"},
            {"978030640615750000", 10, "0306406152"},
            {"978030640615759999", 10, "0306406152"},
            {"978030640615701234", 10, "0306406152"},
            {"978030640615761234", 10, "0306406152"},
            {"979103430412851234", 17, "97910343041281234"},
            {"979103430412841234", 18, "979103430412841234"},
            {"979103430412891234", 13, "9791034304128"},
            {"97803064061571234", 10, "0306406152"}, // four-digit add-on: nothing kept
            {"978030640615712", 10, "0306406152"},   // two-digit add-on: nothing kept
            {"9770306406157", 0, ""},
            {"978030640615", 0, ""},
    };
    for (const InPlaceCase& c : cases) {
        checkInPlace(convertToISBN, c);
    }
}

TEST(Isbn, LeavesBytesAfterTheResult) {
    GuardedBuffer data(13, "9780306406157");
    ASSERT_EQ(10, convertToISBN(data.data(), 13));
    EXPECT_EQ("0306406152157", data.all());
}

} // namespace
