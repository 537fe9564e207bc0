/*
 * Tests the nine-axis build's accelerometer, magnetometer and gyroscope drivers through the
 * NineAxisModule fixture, checking what each activation queries from and writes to the fake
 * devices, and which events and log lines each input sample produces. A first user's activation
 * reads the device's initial axis state and writes the full scale and the enable attributes; a
 * later user writes no full scale. Raw samples come out scaled, with the second axis negated.
 * Records that are not understood are logged and skipped without losing the sample they sit in.
 * The gyroscope also feeds an uncalibrated output and saves its bias file when its last user
 * leaves.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nine_axis_fixture.h"

namespace sensorstest {
namespace {

using cvtest::FakeInputDevice;
using testing::ElementsAre;
using namespace std::string_literals;

TEST_F(NineAxisModule, AccelerometerFirstUserSetsTheInitialState) {
    // The first user queries X, Y and Z in that order before switching on; take() returns the
    // bytes written with their trailing NUL padding, so the literals carry the NULs too.
    ASSERT_EQ(0, activate(0, 1));
    EXPECT_THAT(input(kAcc).absQueries(), ElementsAre(ABS_X, ABS_Y, ABS_Z));
    EXPECT_EQ("4\0\0\0\0\0"s, take(kAcc, "device/accelerometer/range"));
    EXPECT_EQ("1\0\0\0\0\0"s, take(kAcc, "device/accelerometer/enable_device"));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_INFO, kTag,
                              "AccelSensor::setFullScale() Set new full-scale to 4"));
    // The driver is read at the next pass although nothing came: it must not block.
    EXPECT_TRUE(drain().empty());

    // Trace: 100 s and 250000 us give the stamp 100250000000 ns; raw 1000000 becomes 9.80665
    // m/s^2, and raw 2000000 on the second axis comes out as -19.6133.
    input(kAcc).send(FakeInputDevice::absSample(1000000, 2000000, -500000, 100, 250000));
    const auto events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(0, events[0].sensor);
    EXPECT_EQ(SENSOR_TYPE_ACCELEROMETER, events[0].type);
    EXPECT_EQ(100250000000, events[0].timestamp);
    EXPECT_EQ(3, events[0].acceleration.status);
    expectVector(events[0].acceleration.v, 9.80665f, -19.6133f, -4.903325f);

    // A second user writes no full scale again.
    ASSERT_EQ(0, activate(0, 0));
    // With no full-scale write after re-activation, take() finds nothing and returns the empty
    // string.
    ASSERT_EQ(0, activate(0, 1));
    EXPECT_EQ("", take(kAcc, "device/accelerometer/range"));
}

TEST_F(NineAxisModule, AStateQueryThatFailsLeavesTheDriverUnmarkedButSwitchesOn) {
    // The query stops at the failing axis, so Z is never read; the range and enable writes still
    // happen.
    input(kAcc).failAbs(ABS_Y, EIO);
    ASSERT_EQ(0, activate(0, 1));
    EXPECT_THAT(input(kAcc).absQueries(), ElementsAre(ABS_X, ABS_Y));
    EXPECT_EQ("4\0\0\0\0\0"s, take(kAcc, "device/accelerometer/range"));
    EXPECT_EQ("1\0\0\0\0\0"s, take(kAcc, "device/accelerometer/enable_device"));
}

TEST_F(NineAxisModule, UnknownAbsCodesAndOtherTypesAreLoggedAndSkipped) {
    // Each case pairs a handle with its input device and the exact error lines that driver logs;
    // the wording differs between drivers, so it is copied as the code writes it.
    struct Case {
        int handle;
        int device;
        const char* code;
        const char* type;
    };
    const Case cases[] = {
            {0, kAcc, "AccelSensor: unknown event code (type = 3, code = 5)",
             "AccelSensor: unknown event type (type = 4, code = 0)"},
            {3, kGyr, "GyroSensor: unknown event code (type = 3, code = 5)",
             "GyroSensor: unknown event (type=4, code=0)"},
            {1, kMag, "MagnSensor: unknown event code (type = 3, code = 5)",
             "MagnSensor: unknown event (type = 4, code = 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        ASSERT_EQ(0, activate(c.handle, 1));
        // Discards the output of the activation's first pass, so only the samples sent below are
        // counted.
        drain();
        auto sample = FakeInputDevice::absSample(0, 0, 1000000, 7, 0);
        // An unknown EV_ABS code and then an EV_MSC record are put in front of the sample; both
        // must be skipped while the sample itself still goes out at 7 s.
        sample.insert(sample.begin(), FakeInputDevice::record(EV_ABS, 5, 1));
        sample.insert(sample.begin(), FakeInputDevice::record(EV_MSC, 0, 1));
        input(c.device).send(sample);
        input(c.device).send(FakeInputDevice::absSample(0, 0, 1000000, 8, 0));
        std::vector<int64_t> stamps;
        for (const sensors_event_t& event : drain()) {
            if (event.sensor == c.handle) stamps.push_back(event.timestamp);
        }
        // Only events of this case's handle are kept, since other drivers may share the pass.
        EXPECT_EQ((std::vector<int64_t>{7000000000, 8000000000}), stamps);
        EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag, c.code));
        EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag, c.type));
    }
}

TEST_F(NineAxisModule, GyroscopeOutputsPassEverySampleAndTheLastUserSavesTheBias) {
    ASSERT_EQ(0, activate(3, 1));
    EXPECT_THAT(input(kGyr).absQueries(), ElementsAre(ABS_X, ABS_Y, ABS_Z));
    // The gyroscope's full scale differs from the accelerometer's; the padded length of the write
    // stays the same.
    EXPECT_EQ("2000\0\0"s, take(kGyr, "device/gyroscope/range"));
    EXPECT_EQ("1\0\0\0\0\0"s, take(kGyr, "device/gyroscope/enable_device"));
    // The gyroscope registers with the accelerometer, which switches on.
    EXPECT_EQ("1\0\0\0\0\0"s, take(kAcc, "device/accelerometer/enable_device"));
    ASSERT_EQ(0, activate(12, 1));
    ASSERT_EQ(0, setDelay(3, 20 * kMs));
    ASSERT_EQ(0, setDelay(12, 100 * kMs));
    // Only 20 is written: handle 12's 100 ms request does not lengthen the period chosen for
    // handle 3.
    EXPECT_EQ("20\0\0\0\0\0\0"s, take(kGyr, "device/gyroscope/pollrate_ms"));
    // The first sample after a period change is dropped.
    input(kGyr).send(FakeInputDevice::absSample(0, 0, 0, 1, 0));
    for (int64_t sec = 2; sec <= 4; ++sec)
        input(kGyr).send(FakeInputDevice::absSample(100000, 200000, -300000, sec, 0));
    const auto events = drain();
    // The 1 s sample is dropped, and each of the samples at 2, 3 and 4 s yields one event for
    // handle 3 and one for handle 12, hence 6.
    ASSERT_EQ(6u, events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const sensors_event_t& event = events[i];
        // Events come in pairs per sample, so i = 0, 1 share 2 s, and i = 4, 5 share 4 s.
        EXPECT_EQ(static_cast<int64_t>(2 + i / 2) * 1000000000, event.timestamp);
        // No accelerometer sample is shared in this build: the estimator sees (0, 0, 0) and
        // gives no bias yet.
        if (i % 2 == 0) {
            EXPECT_EQ(3, event.sensor);
            EXPECT_EQ(3, event.gyro.status);
            expectVector(event.gyro.v, 0.0174533f, -0.0349066f, -0.0523599f);
        } else {
            EXPECT_EQ(12, event.sensor);
            expectVector(event.uncalibrated_gyro.uncalib, 0.0174533f, -0.0349066f, -0.0523599f);
            expectVector(event.uncalibrated_gyro.bias, 0, 0, 0);
        }
    }

    // The bias file is removed first so that its reappearance proves the last user wrote it.
    mRoot.remove(kGyroBias);
    ASSERT_EQ(0, activate(3, 0));
    // Handle 12 still uses the gyroscope, so switching off handle 3 saves nothing.
    EXPECT_FALSE(mRoot.exists(kGyroBias));
    ASSERT_EQ(0, activate(12, 0));
    EXPECT_EQ("0\0\0\0\0\0"s, take(kGyr, "device/gyroscope/enable_device"));
    EXPECT_EQ("0\0\0\0\0\0"s, take(kAcc, "device/accelerometer/enable_device"));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, kTag, "GyroSensor::Acc OFF"));
    // Only when the last user leaves is the bias written, 12 bytes long, together with both
    // enables going to 0.
    EXPECT_EQ(12u, mRoot.read(kGyroBias).size());
}

} // namespace
} // namespace sensorstest
