/*
 * Checks that tools::parseVersionRecord accepts eight-byte records and that tools::versionText
 * prints them as dotted text with unsigned fields, and that shorter input is refused.
 */
#include <stdint.h>

#include <vector>

#include <gtest/gtest.h>

#include "version_record.h"

namespace {

// One record's raw bytes and the exact text that versionText must give for them.
struct RecordCase {
    std::vector<uint8_t> bytes;
    const char* text;
};

TEST(VersionRecord, LittleEndianFieldsPrintUnsigned) {
    const RecordCase cases[] = {
            {{0x02, 0x05, 0x0C, 0x00, 0xE0, 0x07, 0x03, 0x09}, "2.05.12.20160309"},
            {{0x01, 0x02, 0x03, 0x00, 0xDF, 0x07, 0x06, 0x0F}, "1.02.3.20150615"},
            {{0xFF, 0x00, 0xFF, 0xFF, 0x33, 0x08, 0x0C, 0x1F}, "255.00.65535.20991231"},
            {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "255.255.65535.65535255255"},
            {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "0.00.0.00000000"},
    };
    for (const RecordCase& c : cases) {
        tools::SwVersion version;
        // ASSERT rather than EXPECT, so a refused record ends the test before its unfilled version
        // is printed.
        ASSERT_TRUE(tools::parseVersionRecord(c.bytes.data(), c.bytes.size(), &version));
        EXPECT_EQ(c.text, tools::versionText(version));
    }
}

TEST(VersionRecord, FewerThanEightBytesAreNoRecord) {
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    tools::SwVersion version;
    // Seven bytes, one short of a record, must be refused even though the buffer holds eight.
    EXPECT_FALSE(tools::parseVersionRecord(bytes, 7, &version));
    EXPECT_FALSE(tools::parseVersionRecord(bytes, 0, &version));
}

} // namespace
