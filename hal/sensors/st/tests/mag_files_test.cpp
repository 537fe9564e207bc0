/*
 * Checks the magnetometer calibration files. encodeMagState and decodeMagState turn a MagState
 * into a fixed 188-byte record and back; the record ends in a little-endian CRC-32 of its first
 * 184 bytes and is compared with sttest::savedStateFile(). Decoding must refuse any damaged record
 * without touching its output. parseSoftIronMatrix reads a 3x3 matrix from text and gives identity
 * for text it cannot use.
 */
#include <gtest/gtest.h>

#include "mag_files.h"
#include "mag_state_vector.h"
#include "st_test_util.h"

using namespace stsensors;
using sttest::bytes;

namespace {

MagState savedState() {
    MagState s;
    // Both points lie 45 from the bias, along X and along Y, matching radius 45.
    s.bias = {12.5, -7.25, 30};
    s.radius = 45;
    s.accuracy = 3;
    s.pointCount = 2;
    s.points[0] = {57.5, -7.25, 30};
    s.points[1] = {12.5, 37.75, 30};
    return s;
}

TEST(MagStateFile, EncodesTheLayout) {
    const auto encoded = encodeMagState(savedState());
    EXPECT_EQ(std::string(encoded.begin(), encoded.end()), sttest::savedStateFile());
}

TEST(MagStateFile, DecodesTheLayout) {
    MagState s;
    ASSERT_TRUE(decodeMagState(sttest::savedStateFile(), &s));
    EXPECT_EQ(s.bias.x, 12.5);
    EXPECT_EQ(s.bias.y, -7.25);
    EXPECT_EQ(s.bias.z, 30);
    EXPECT_EQ(s.radius, 45);
    EXPECT_EQ(s.accuracy, 3);
    ASSERT_EQ(s.pointCount, 2);
    EXPECT_EQ(s.points[1].y, 37.75);
}

TEST(MagStateFile, RefusesDamagedFiles) {
    const std::string good = sttest::savedStateFile();
    // patched copies good and overwrites bytes from offset onward, keeping the length.
    auto patched = [&good](size_t offset, const std::string& replacement) {
        return std::string(good).replace(offset, replacement.size(), replacement);
    };
    // A patched field with a matching CRC, so that the field check itself is what refuses.
    auto resealed = [](std::string f) {
        // Byte 184 + i takes bits 8i to 8i + 7, so the CRC is stored little-endian.
        const uint32_t crc = crc32(reinterpret_cast<const uint8_t*>(f.data()), 184);
        for (int i = 0; i < 4; ++i)
            f[184 + i] = static_cast<char>(crc >> (8 * i));
        return f;
    };
    // Offsets used: 0 magic, 4 version, 6 sample count, 8 bias, 23 the byte holding the radius
    // sign, 24 accuracy, 40 a sample, 184 checksum; only the checksum cases skip resealing.
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
            {"short", good.substr(0, 187)},
            {"long", good + '\0'},
            {"empty", ""},
            {"magic", resealed(patched(0, "X"))},
            {"version", resealed(patched(4, bytes({0x02})))},
            {"checksum", patched(184, bytes({0x46}))},
            {"payload without new checksum", patched(10, bytes({0x49}))},
            {"too many samples", resealed(patched(6, bytes({14})))},
            {"accuracy", resealed(patched(24, bytes({4})))},
            {"negative radius", resealed(patched(23, bytes({0xC2})))},
            {"NaN offset", resealed(patched(8, bytes({F_NAN})))},
            {"NaN sample", resealed(patched(40, bytes({F_NAN})))},
    };
    for (const auto& c : cases) {
        MagState s;
        // Preset to 2 rather than the saved 3, so any write by a failed decode is caught.
        s.accuracy = 2;
        EXPECT_FALSE(decodeMagState(c.content, &s)) << c.name;
        EXPECT_EQ(s.accuracy, 2) << c.name << ": output touched";
    }
}

TEST(MagStateFile, Crc32MatchesTheStandardCheckValue) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The CRC-32 check value for the nine ASCII digits.
    EXPECT_EQ(crc32(check, sizeof(check)), 0xCBF43926u);
}

TEST(SoftIronMatrix, ParsesThreeRows) {
    const Matrix3 m = parseSoftIronMatrix("1.5 0 0.25\n0 2 0\n-0.5 0 1\n");
    EXPECT_EQ(m.m[0][0], 1.5);
    EXPECT_EQ(m.m[0][2], 0.25);
    EXPECT_EQ(m.m[1][1], 2);
    EXPECT_EQ(m.m[2][0], -0.5);
    // apply multiplies each row by the vector: (1.5 + 0 + 0.25, 2, -0.5 + 0 + 1) = (1.75, 2, 0.5).
    const Vec3 v = m.apply({1, 1, 1});
    EXPECT_EQ(v.x, 1.75);
    EXPECT_EQ(v.y, 2);
    EXPECT_EQ(v.z, 0.5);
}

TEST(SoftIronMatrix, ReadingStopsAtTheEndOfTheText) {
    const struct {
        const char* text;
        Matrix3 want;
    } cases[] = {
            {"2 0 0.5\n0 3 0\n", {{{2, 0, 0.5}, {0, 3, 0}, {0, 0, 1}}}},
            {"2 0 0\n0 3", {{{2, 0, 0}, {0, 3, 0}, {0, 0, 1}}}},
            {"2 0 0.5\n", {{{2, 0, 0.5}, {0, 1, 0}, {0, 0, 1}}}},
            {"\n  \n", {}},
    };
    // Entries the text never reaches keep their identity values; text of only whitespace must
    // equal a value-initialised Matrix3.
    for (const auto& c : cases) {
        const Matrix3 m = parseSoftIronMatrix(c.text);
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col)
                EXPECT_EQ(m.m[r][col], c.want.m[r][col]) << '"' << c.text << '"';
        }
    }
}

TEST(SoftIronMatrix, UnusableTextGivesIdentity) {
    // One unusable entry or a singular matrix discards the whole text; in the first singular case
    // row 2 is twice row 1.
    const char* cases[] = {
            "",                        // missing file
            "2 0 0\n0 2 0\n0 0 x\n",   // not a number
            "2 0 0\n0 nan 0\n0 0 2\n", // not finite
            "2 0 0\n0 inf 0\n0 0 2\n", // not finite
            "1 2 3\n2 4 6\n0 0 1\n",   // singular
            "0 0 0\n0 0 0\n0 0 0\n",   // singular
    };
    for (const char* text : cases) {
        const Matrix3 m = parseSoftIronMatrix(text);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(m.m[r][c], r == c ? 1 : 0) << '"' << text << '"';
        }
    }
}

} // namespace
