/*
 * Exercises CSerialize and CDeserialize over caller-owned fixed arrays: each writer or reader is
 * bound to a buffer first, then advanced call by call, and every call returns 1 on success and -1
 * on refusal. The tests pin the byte order and the rule that a read or write too large for the
 * space left fails without moving the position. They also pin that every call before a buffer is
 * set, and every call with a null pointer, is refused.
 */
#include <vector>

#include <gtest/gtest.h>

#include "LoaderUpdater/serialize.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Serialize, WritesNumbersBigEndianWhileTheyFit) {
    uint8_t buffer[10] = {};
    CSerialize out;
    ASSERT_EQ(out.SetOutputBuffer(buffer, sizeof(buffer)), 1);
    const uint8_t raw[] = {0xAA, 0xBB};
    EXPECT_EQ(out.Serialize8bitData(0x01), 1);
    EXPECT_EQ(out.Serialize16bitData(0x0203), 1);
    EXPECT_EQ(out.Serialize32bitData(0x04050607), 1);
    EXPECT_EQ(out.SerializeNbyteData(raw, sizeof(raw)), 1);
    // After 1 + 2 + 4 + 2 = 9 bytes only one of the ten remains, so the 16-bit write fails, and
    // the following 8-bit write still lands at offset 9, showing the failure wrote nothing.
    EXPECT_EQ(out.Serialize16bitData(0x0809), -1) << "one byte left";
    EXPECT_EQ(out.Serialize8bitData(0x08), 1);

    unsigned long length = 0;
    ASSERT_EQ(out.GetHowManySerializedData(&length), 1);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(Bytes(buffer, buffer + 10),
              (Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xAA, 0xBB, 0x08}));

    ASSERT_EQ(out.ResetData(), 1);
    ASSERT_EQ(out.GetHowManySerializedData(&length), 1);
    EXPECT_EQ(length, 0u);
}

TEST(Serialize, RefusesMissingBufferAndPointers) {
    CSerialize out;
    unsigned long length = 0;
    uint8_t buffer[4];
    EXPECT_EQ(out.Serialize8bitData(1), -1);
    EXPECT_EQ(out.ResetData(), -1);
    EXPECT_EQ(out.GetHowManySerializedData(&length), -1);
    EXPECT_EQ(out.SetOutputBuffer(nullptr, 4), -1);
    EXPECT_EQ(out.SetOutputBuffer(buffer, 0), -1);
    ASSERT_EQ(out.SetOutputBuffer(buffer, sizeof(buffer)), 1);
    EXPECT_EQ(out.SerializeNbyteData(nullptr, 1), -1);
    EXPECT_EQ(out.GetHowManySerializedData(nullptr), -1);
}

TEST(Deserialize, ReadsInEitherOrderAndStopsAtTheEnd) {
    uint8_t buffer[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    CDeserialize in;
    ASSERT_EQ(in.SetInputBuffer(buffer, sizeof(buffer)), 1);

    unsigned long word = 0;
    EXPECT_EQ(in.Deserialize32bitData(&word, 1), 1);
    EXPECT_EQ(word, 0x12345678u);
    EXPECT_EQ(in.Deserialize32bitData(&word, 1), -1) << "one byte left";
    unsigned char byte = 0;
    EXPECT_EQ(in.Deserialize8bitData(&byte), 1) << "the failed read kept the position";
    EXPECT_EQ(byte, 0x9A);
    EXPECT_EQ(in.Deserialize8bitData(&byte), -1);

    ASSERT_EQ(in.Seek(0), 1);
    // With order 0 the same four bytes come back reversed, 0x78563412, while order 1 gave
    // 0x12345678 from them.
    EXPECT_EQ(in.Deserialize32bitData(&word, 0), 1);
    EXPECT_EQ(word, 0x78563412u);
    ASSERT_EQ(in.Seek(1), 1);
    unsigned short half = 0;
    EXPECT_EQ(in.Deserialize16bitData(&half, 2), 1);
    EXPECT_EQ(half, 0x5634) << "any order but 1 is little-endian";
    EXPECT_EQ(in.Deserialize16bitData(&half, 1), 1);
    EXPECT_EQ(half, 0x789A);

    // On this 5-byte buffer Seek accepts positions 0 to 4 and refuses 5, the end itself; from
    // position 4 an N-byte read of 2 fails while a read of 1 succeeds.
    EXPECT_EQ(in.Seek(5), -1);
    ASSERT_EQ(in.Seek(4), 1);
    uint8_t two[2] = {};
    EXPECT_EQ(in.DeserializeNbyteData(two, 2), -1);
    EXPECT_EQ(in.DeserializeNbyteData(two, 1), 1);
    EXPECT_EQ(two[0], 0x9A);
}

TEST(Deserialize, RefusesMissingBufferAndPointers) {
    CDeserialize in;
    unsigned char byte = 0;
    uint8_t buffer[2] = {1, 2};
    EXPECT_EQ(in.Deserialize8bitData(&byte), -1);
    EXPECT_EQ(in.Seek(0), -1);
    EXPECT_EQ(in.SetInputBuffer(nullptr, 2), -1);
    EXPECT_EQ(in.SetInputBuffer(buffer, 0), -1);
    ASSERT_EQ(in.SetInputBuffer(buffer, sizeof(buffer)), 1);
    EXPECT_EQ(in.Deserialize8bitData(nullptr), -1);
    EXPECT_EQ(in.Deserialize16bitData(nullptr, 1), -1);
    EXPECT_EQ(in.Deserialize32bitData(nullptr, 1), -1);
    EXPECT_EQ(in.DeserializeNbyteData(nullptr, 1), -1);
    EXPECT_EQ(in.Deserialize8bitData(&byte), 1) << "failed calls did not move the position";
    EXPECT_EQ(byte, 1);
}

} // namespace
