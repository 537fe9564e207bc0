/*
 * Pins the Parcel wire format and its reading rules. An interface token is a strict-mode int32,
 * then a String16 written as a length in UTF-16 units, the units, a zero unit and padding to four
 * bytes. Int32s are little endian. Reads past the end return NOT_ENOUGH_DATA without moving the
 * cursor or writing the output. enforceInterface checks the name, the terminator and the length,
 * and leaves the cursor after the token. setData copies its input and rewinds. bytesOf and load
 * move raw bytes in and out, so each case compares exact wire bytes.
 */
#include <stdint.h>

#include <vector>

#include <gtest/gtest.h>

#include "binder/Parcel.h"

namespace {

using android::NOT_ENOUGH_DATA;
using android::OK;
using android::Parcel;
using android::String16;
using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const Parcel& p) {
    return Bytes(p.data(), p.data() + p.dataSize());
}

void load(Parcel& p, const Bytes& bytes) {
    p.setData(bytes.data(), bytes.size());
}

struct TokenCase {
    const char* utf8;
    Bytes wire;
};

TEST(Parcel, InterfaceTokenIsStrictModeWordThenString16) {
    // Padding worked out: "ab" is 2 units plus the zero unit, 6 bytes padded to 8, so 4+4+8 = 16
    // bytes in all. "abc" is 3+1 units, exactly 8 bytes with no padding. "" is only the zero unit,
    // 2 bytes padded to 4, so 12 in all.
    const TokenCase cases[] = {
            // strict mode | length in units | units, zero unit | padding
            {"", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            {"ab", {0, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0}},
            {"abc", {0, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0}},
            {"\xC3\xA9", {0, 0, 0, 0, 1, 0, 0, 0, 0xE9, 0, 0, 0}},
            // U+1F600 is a surrogate pair: two units.
            {"\xF0\x9F\x98\x80", {0, 0, 0, 0, 2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0, 0, 0}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.utf8);
        Parcel p;
        ASSERT_EQ(OK, p.writeInterfaceToken(String16(c.utf8)));
        EXPECT_EQ(c.wire, bytesOf(p));

        Parcel in;
        load(in, c.wire);
        EXPECT_TRUE(in.enforceInterface(String16(c.utf8)));
        // dataAvail of 0 shows that enforceInterface consumed the whole token, padding included.
        EXPECT_EQ(0u, in.dataAvail());
    }
}

TEST(Parcel, Int32IsLittleEndianAndFollowsTheTokenAligned) {
    Parcel p;
    p.writeInterfaceToken(String16("ab"));
    p.writeInt32(-2);
    p.writeInt32(0x01020304);
    const Bytes expected = {0, 0, 0, 0, 2,    0,    0,    0,    'a',  0,    'b',  0,
                            0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(expected, bytesOf(p));
    EXPECT_EQ(24u, p.dataSize());
}

TEST(Parcel, ReadsPastTheEndAnswerNotEnoughData) {
    Parcel p;
    load(p, {0x01, 0x02, 0x03, 0x04, 0x80, 0x00, 0x00, 0x00, 0xAA, 0xBB});
    EXPECT_EQ(10u, p.dataAvail());
    int32_t value = 0;
    EXPECT_EQ(OK, p.readInt32(&value));
    EXPECT_EQ(0x04030201, value);
    // The no-argument readInt32 returns the value itself; bytes 0x80,0,0,0 read little endian are
    // 128.
    EXPECT_EQ(128, p.readInt32());
    EXPECT_EQ(2u, p.dataAvail());

    // Two bytes left: nothing is read, the value is untouched.
    value = 77;
    EXPECT_EQ(NOT_ENOUGH_DATA, p.readInt32(&value));
    EXPECT_EQ(77, value);
    // With too few bytes left, the no-argument form returns 0 and still does not advance.
    EXPECT_EQ(0, p.readInt32());
    EXPECT_EQ(2u, p.dataAvail());

    Parcel empty;
    EXPECT_EQ(NOT_ENOUGH_DATA, empty.readInt32(&value));
    EXPECT_EQ(-61, NOT_ENOUGH_DATA);
}

TEST(Parcel, EnforceInterfaceRefusesOtherOrBrokenTokens) {
    const String16 ab("ab");
    const std::vector<Bytes> refused = {
            {0, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'c', 0, 0, 0, 0, 0},             // other name
            {0, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0},                           // shorter name
            {0, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0, 'x', 0, 0, 0},           // no zero unit
            {0, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0},                         // cut short
            {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},                             // null string
            {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0, 'b', 0, 0, 0, 0, 0}, // huge length
            {0, 0, 0},                                                        // no word
    };
    for (const Bytes& wire : refused) {
        Parcel p;
        load(p, wire);
        EXPECT_FALSE(p.enforceInterface(ab)) << testing::PrintToString(wire);
    }

    // Any strict-mode word is accepted; what follows the token stays to be read.
    Parcel p;
    load(p, {0x00, 0x01, 0x00, 0x04, 2, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0, 7, 0, 0, 0});
    EXPECT_TRUE(p.enforceInterface(ab));
    EXPECT_EQ(4u, p.dataAvail());
    EXPECT_EQ(7, p.readInt32());
}

TEST(Parcel, SetDataCopiesAndRewinds) {
    Bytes source = {5, 0, 0, 0};
    Parcel p;
    p.writeInt32(1);
    p.readInt32();
    load(p, source);
    source[0] = 9;
    // Changing source after setData leaves the parcel unchanged, and the earlier read position is
    // reset to the start.
    EXPECT_EQ(5, p.readInt32());
    EXPECT_EQ(Bytes({5, 0, 0, 0}), bytesOf(p));
}

} // namespace
