/*
 * Tests of the nine-axis build's sensor table, library dependencies and request handling, run
 * through the NineAxisModule fixture. Its setDelay and batch log a period line, built here by
 * periodLine(), naming the function by full signature and giving the period in ns with a
 * whole-number rate in Hz. Unlike the reference build, opening writes and queues nothing.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cvtest/child.h"
#include "cvtest/hw_modules.h"
#include "cvtest/symbols.h"
#include "nine_axis_fixture.h"

namespace sensorstest {
namespace {

using cvtest::LogLine;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::Pair;
using testing::UnorderedElementsAre;
using namespace std::string_literals;

// Handles 1 and 14 share the magnetometer name, as 3 and 12 share the gyroscope name, but differ
// in type.
TEST_F(NineAxisModule, ListsFiveSensorsAsTabled) {
    struct Row {
        const char* name;
        int handle;
        int type;
        float maxRange;
        float power;
        int32_t minDelay;
    };
    const Row expected[] = {
            {"LSM9DS1 3-axis Accelerometer Sensor", 0, 1, 78.4532f, 0.6f, 1050},
            {"LSM9DS1 3-axis Magnetometer Sensor", 1, 2, 810, 0.6f, 12500},
            {"LSM9DS1 3-axis Gyroscope sensor", 3, 4, 34.906586f, 4.0f, 1050},
            {"LSM9DS1 3-axis Gyroscope sensor", 12, 16, 34.906586f, 4.6f, 1050},
            {"LSM9DS1 3-axis Magnetometer Sensor", 14, 14, 810, 0.6f, 12500},
    };
    const sensor_t* list = nullptr;
    ASSERT_EQ(5, mModule->get_sensors_list(mModule, &list));
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const sensor_t& row = list[i];
        EXPECT_STREQ(expected[i].name, row.name);
        EXPECT_STREQ("STMicroelectronics", row.vendor);
        EXPECT_EQ(1, row.version);
        EXPECT_EQ(expected[i].handle, row.handle);
        EXPECT_EQ(expected[i].type, row.type);
        EXPECT_EQ(expected[i].maxRange, row.maxRange);
        EXPECT_EQ(0, row.resolution);
        EXPECT_EQ(expected[i].power, row.power);
        EXPECT_EQ(expected[i].minDelay, row.minDelay);
        EXPECT_EQ(0u, row.fifoReservedEventCount);
        EXPECT_EQ(0u, row.fifoMaxEventCount);
    }
    EXPECT_STREQ("sensors", mModule->common.id);
    EXPECT_STREQ("STMicroelectronics Sensor module", mModule->common.name);
    EXPECT_EQ(0x01010001u, mDevice->common.version);
    // Opening switches nothing on.
    EXPECT_TRUE(mOpenWrites.empty());
    EXPECT_TRUE(mOpenEvents.empty());
}

TEST(NineAxisModuleFile, ExportsOnlyItsRecordAndNeedsTheNineAxisStLibraries) {
    EXPECT_THAT(cvtest::moduleExports("sensors.LSM9DS1.vega.so"), ElementsAre(Pair("HMI", 'D')));
    const cvtest::ChildResult readelf =
            cvtest::runHostProgram({"/usr/bin/readelf", "-d",
                                    cvtest::stagedPath("system/lib/hw/sensors.LSM9DS1.vega.so")});
    ASSERT_EQ(0, readelf.exitCode) << readelf.err;
    EXPECT_THAT(readelf.out, HasSubstr("[libiNemoEngine_gbias_9X.so]"));
    EXPECT_THAT(readelf.out, HasSubstr("[libSTMagCalibration.so]"));
    EXPECT_THAT(readelf.out, Not(HasSubstr("[libiNemoEngine_gbias.so]")));
    EXPECT_THAT(readelf.out, Not(HasSubstr("[libiNemoEngine.so]")));
}

// ns and hz are passed as text so the test fixes the exact formatting.
std::string periodLine(const char* function, const std::string& ns, const std::string& hz) {
    return "SensorsMarlo::"s + function + ": sampling period = " + ns + " ns (" + hz + " Hz)";
}

constexpr char kSetDelay[] = "int sensors_poll_context_t::setDelay(int, int64_t)";
constexpr char kBatch[] = "int sensors_poll_context_t::batch(int, int, int64_t, int64_t)";

// activate refuses these handles without logging, while setDelay logs its period line first and
// then refuses; 20000000 ns is logged as 1000000000 / 20000000 = 50 Hz.
TEST_F(NineAxisModule, UnservedHandlesAreRefusedAfterOnlyThePeriodLine) {
    // 2 and 13: entries of the table that hold -EINVAL; 15 and -1: outside it.
    for (int handle : {2, 13, 15, -1}) {
        SCOPED_TRACE(handle);
        mLog.clear();
        EXPECT_EQ(-22, activate(handle, 1));
        EXPECT_TRUE(mLog.lines().empty());
        EXPECT_EQ(-22, setDelay(handle, 20000000));
        EXPECT_THAT(mLog.lines(), ElementsAre(LogLine{ANDROID_LOG_DEBUG, kTag,
                                                      periodLine(kSetDelay, "20000000", "50")}));
    }
    mLog.clear();
    // A zero period is logged as 0 Hz.
    EXPECT_EQ(-22, setDelay(15, 0));
    EXPECT_THAT(mLog.lines(),
                ElementsAre(LogLine{ANDROID_LOG_DEBUG, kTag, periodLine(kSetDelay, "0", "0")}));
    EXPECT_TRUE(takeAll().empty());
}

// batch answers 0 even for handle 15, which setDelay refuses, and logs its line before setDelay's;
// 3 ns gives 333333333 Hz, the rate truncated to a whole number.
TEST_F(NineAxisModule, BatchLogsItsLineThenSetDelaysAndAnswersZero) {
    mLog.clear();
    EXPECT_EQ(0, batch(15, 3));
    EXPECT_THAT(
            mLog.lines(),
            ElementsAre(LogLine{ANDROID_LOG_DEBUG, kTag, periodLine(kBatch, "3", "333333333")},
                        LogLine{ANDROID_LOG_DEBUG, kTag, periodLine(kSetDelay, "3", "333333333")}));
    // A period the text must carry as a 64-bit value.
    mLog.clear();
    // 5000000000 ns exceeds 32 bits and must be printed whole; its rate truncates to 0 Hz.
    EXPECT_EQ(0, batch(0, 5000000000));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, kTag, periodLine(kBatch, "5000000000", "0")));
}

TEST_F(NineAxisModule, CloseSwitchesOffWhatWasOn) {
    // The uncalibrated outputs alone: releasing the calibrated handles would leave them on.
    ASSERT_EQ(0, activate(12, 1));
    ASSERT_EQ(0, activate(14, 1));
    takeAll();
    closeDevice();
    // Closing writes this six-byte off text to the enable attribute of all three devices, in any
    // order, and nothing else.
    const std::string off = "0\0\0\0\0\0"s;
    EXPECT_THAT(takeAll(),
                UnorderedElementsAre(
                        Pair(attributePath(input(kAcc), "device/accelerometer/enable_device"), off),
                        Pair(attributePath(input(kGyr), "device/gyroscope/enable_device"), off),
                        Pair(attributePath(input(kMag), "device/enable_device"), off)));
}

} // namespace
} // namespace sensorstest
