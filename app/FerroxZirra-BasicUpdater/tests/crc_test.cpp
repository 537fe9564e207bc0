/*
 * Checks CHAL_CRC against known check values for its three types, computed both bitwise and by
 * table, and checks that a failed calculation leaves the output bytes untouched. A facade must be
 * created before it accepts properties, Open or calculations. A type or table mode set through one
 * facade is then seen by every other facade. Progressive steps, fed one byte at a time, must reach
 * the same value as the whole computation, with the caller applying any final complement.
 */
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "Crc/hal_crc.h"

namespace {

// One vector: the type and table mode set before CalcCRC, the input, the expected return and, only
// on success, the expected value.
struct CrcCase {
    const char* name;
    int type;
    int tableMode;
    std::string input;
    int result;
    uint32_t value; // when result is 1
};

class CrcVectors : public ::testing::TestWithParam<CrcCase> {};

TEST_P(CrcVectors, ComputesTheCheckValueOfItsType) {
    const CrcCase& c = GetParam();
    CHAL_CRC crc;
    ASSERT_EQ(crc.Create(), 1);
    ASSERT_EQ(crc.Open(), 1);
    int type = c.type;
    int table = c.tableMode;
    ASSERT_EQ(crc.SetProperty(fz::kCrcPropertyType, &type), 1);
    ASSERT_EQ(crc.SetProperty(fz::kCrcPropertyTableMode, &table), 1);

    // Prefilling with 0xA5 shows which bytes CalcCRC wrote: a failure must leave all four, and
    // type 2 must leave the upper two.
    uint8_t out[4];
    memset(out, 0xA5, sizeof(out));
    ASSERT_EQ(crc.CalcCRC(c.input.data(), c.input.size(), out), c.result);
    if (c.result != 1) {
        const uint8_t untouched[4] = {0xA5, 0xA5, 0xA5, 0xA5};
        EXPECT_EQ(memcmp(out, untouched, sizeof(out)), 0) << "nothing is written on failure";
        return;
    }
    // Type 2 gives a 16-bit value in the first two bytes, read here in host order; the other types
    // fill all four bytes.
    if (c.type == 2) {
        uint16_t value;
        memcpy(&value, out, sizeof(value));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(out[2], 0xA5) << "type 2 writes 16 bits only";
    } else {
        uint32_t value;
        memcpy(&value, out, sizeof(value));
        EXPECT_EQ(value, c.value);
    }
}

// Type 3 takes whole 32-bit words only, so 8 bytes pass and 6 bytes fail, and it fails with table
// mode set; an empty input gives 0xFFFF for type 2 in either mode.
INSTANTIATE_TEST_SUITE_P(Crc, CrcVectors,
                         ::testing::Values(CrcCase{"Modbus", 2, 0, "123456789", 1, 0x4B37},
                                           CrcCase{"ModbusTable", 2, 1, "123456789", 1, 0x4B37},
                                           CrcCase{"ModbusEmpty", 2, 0, "", 1, 0xFFFF},
                                           CrcCase{"ModbusEmptyTable", 2, 1, "", 1, 0xFFFF},
                                           CrcCase{"Type1", 1, 0, "123456789", 1, 0xFC4F2BE9},
                                           CrcCase{"Type1Table", 1, 1, "123456789", 1, 0xFC4F2BE9},
                                           CrcCase{"Stm32", 3, 0, "12345678", 1, 0xFEFC54F9},
                                           CrcCase{"Stm32NotWholeWords", 3, 0, "123456", -1, 0},
                                           CrcCase{"Stm32Table", 3, 1, "12345678", -1, 0}),
                         [](const ::testing::TestParamInfo<CrcCase>& info) {
                             return info.param.name;
                         });

// Types 0 and 4 are refused with -3, property 8452 and 8460 with -2 on set and 8470 with -2 on
// get, while 8471 and 9000 return 0; a null value pointer gives -1.
TEST(CrcProperties, TypeAndTableModeAreCheckedAndReadBack) {
    CHAL_CRC crc;
    int value = 2;
    EXPECT_EQ(crc.SetProperty(fz::kCrcPropertyType, &value), -1) << "before Create";
    EXPECT_EQ(crc.Open(), -1) << "before Create";
    ASSERT_EQ(crc.Create(), 1);

    int read = 0;
    ASSERT_EQ(crc.GetProperty(fz::kCrcPropertyType, &read), 1);
    EXPECT_EQ(read, 1) << "type 1 when built";

    EXPECT_EQ(crc.SetProperty(fz::kCrcPropertyType, &value), 1);
    value = 4;
    EXPECT_EQ(crc.SetProperty(fz::kCrcPropertyType, &value), -3);
    value = 0;
    EXPECT_EQ(crc.SetProperty(fz::kCrcPropertyType, &value), -3);
    ASSERT_EQ(crc.GetProperty(fz::kCrcPropertyType, &read), 1);
    EXPECT_EQ(read, 2) << "a refused type keeps the current one";

    value = 3; // only bit 0 counts
    EXPECT_EQ(crc.SetProperty(fz::kCrcPropertyTableMode, &value), 1);
    ASSERT_EQ(crc.GetProperty(fz::kCrcPropertyTableMode, &read), 1);
    EXPECT_EQ(read, 1);

    EXPECT_EQ(crc.SetProperty(8452, &value), -2);
    EXPECT_EQ(crc.SetProperty(8460, &value), -2);
    EXPECT_EQ(crc.GetProperty(8470, &read), -2);
    EXPECT_EQ(crc.SetProperty(8471, &value), 0);
    EXPECT_EQ(crc.SetProperty(9000, &value), 0);
    EXPECT_EQ(crc.GetProperty(9000, &read), 0);
    EXPECT_EQ(crc.SetProperty(fz::kCrcPropertyType, nullptr), -1);
    EXPECT_EQ(crc.GetProperty(fz::kCrcPropertyType, nullptr), -1);
}

// Type 3, set through the first facade, makes the second facade compute type 3 values, including
// the refusal of 6 bytes.
TEST(CrcProperties, SettingsAreSharedByEveryFacade) {
    CHAL_CRC first;
    CHAL_CRC second;
    ASSERT_EQ(first.Create(), 1);
    ASSERT_EQ(second.Create(), 1);
    int type = 3;
    ASSERT_EQ(first.SetProperty(fz::kCrcPropertyType, &type), 1);

    uint32_t value = 0;
    ASSERT_EQ(second.CalcCRC("12345678", 8, &value), 1);
    EXPECT_EQ(value, 0xFEFC54F9u);
    EXPECT_EQ(second.CalcCRC("123456", 6, &value), -1);
}

// Before Create both calculations return -1; after it, a null input or output pointer still gives
// -1.
TEST(CrcCalc, RefusesMissingEngineOrPointers) {
    CHAL_CRC crc;
    uint32_t value = 0;
    EXPECT_EQ(crc.CalcCRC("1", 1, &value), -1) << "before Create";
    EXPECT_EQ(crc.ProgressiveCalcCRC(0, 0, &value), -1) << "before Create";
    ASSERT_EQ(crc.Create(), 1);
    EXPECT_EQ(crc.CalcCRC("1", 1, nullptr), -1);
    EXPECT_EQ(crc.CalcCRC(nullptr, 1, &value), -1);
    EXPECT_EQ(crc.ProgressiveCalcCRC(0, 0, nullptr), -1);
}

TEST(CrcProgressive, StepsMatchTheWholeComputation) {
    CHAL_CRC crc;
    ASSERT_EQ(crc.Create(), 1);
    const std::string input = "123456789";

    // Type 1 without Open: the first step prepares the table itself.
    uint32_t running = 0xFFFFFFFF;
    // Starting from 0xFFFFFFFF, nine steps over "123456789" end at the complement of 0xFC4F2BE9.
    for (char c : input) {
        ASSERT_EQ(crc.ProgressiveCalcCRC(running, static_cast<unsigned char>(c), &running), 1);
    }
    EXPECT_EQ(~running, 0xFC4F2BE9u) << "no final complement per step";

    int type = 2;
    ASSERT_EQ(crc.SetProperty(fz::kCrcPropertyType, &type), 1);
    // Only the low 16 bits of the running value count.
    unsigned long running16 = 0xABCDFFFF;
    for (char c : input) {
        uint16_t next;
        // For type 2 a step writes a 16-bit result, so it lands in a uint16_t before feeding the
        // next step.
        ASSERT_EQ(crc.ProgressiveCalcCRC(running16, static_cast<unsigned char>(c), &next), 1);
        running16 = next;
    }
    // The 0xABCD upper half was ignored, so nine steps reach the whole type 2 value 0x4B37.
    EXPECT_EQ(running16, 0x4B37u);

    type = 3;
    ASSERT_EQ(crc.SetProperty(fz::kCrcPropertyType, &type), 1);
    // Type 3 refuses progressive steps with -1.
    EXPECT_EQ(crc.ProgressiveCalcCRC(0, 0, &running), -1);
}

} // namespace
