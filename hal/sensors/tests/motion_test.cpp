/*
 * Tests how motion requests become writes to the accelerometer's and gyroscope's control
 * attributes, and how raw samples from the fake input devices become scaled, axis-swapped, stamped
 * events. Attribute values are fixed-length texts padded with NULs: six bytes for enable, eight
 * for a period in ms. Periods set through the gyroscope handle also reach the accelerometer's
 * period attribute, and a slower accelerometer user then receives only every nth sample. One
 * fixture variant writes a stored gyroscope bias before the module opens.
 */
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "sensors_fixture.h"

namespace sensorstest {
namespace {

using cvtest::FakeInputDevice;
using namespace std::string_literals;

TEST_F(SensorsModule, AccelerometerEnableAndPeriodAttributes) {
    ASSERT_EQ(0, activate(0, 1));
    EXPECT_EQ("1\0\0\0\0\0"s, take(kAccel, "accel/enable"));
    EXPECT_TRUE(
            mLog.contains(ANDROID_LOG_INFO, kTag, "AccelSensor::Enable(Accel) Set enable to 1"));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, kTag,
                              "AccelSensor::enable(1), handle: 0, what: 0, mEnabled: 1"));

    EXPECT_EQ(0, setDelay(0, 20 * kMs));
    // 20 ms is written as its digits padded with NULs to eight bytes.
    EXPECT_EQ("20\0\0\0\0\0\0"s, take(kAccel, "accel/polling_rate"));
    EXPECT_EQ(0, setDelay(0, 20 * kMs)); // the period in force: nothing written
    EXPECT_EQ("", take(kAccel, "accel/polling_rate"));
    // Below 1 ms: ignored, the 20 ms stay the accelerometer's request against a slower user.
    EXPECT_EQ(0, setDelay(0, 999999));
    // The gyroscope at 100 ms is slower than the accelerometer's 20 ms, so the accelerometer
    // period is not rewritten.
    ASSERT_EQ(0, activate(3, 1));
    ASSERT_EQ(0, setDelay(3, 100 * kMs));
    EXPECT_EQ("", take(kAccel, "accel/polling_rate"));
    ASSERT_EQ(0, activate(3, 0));

    // A period whose text does not fit the attribute buffer fails, nothing written.
    mLog.clear();
    // 10000000 ms needs eight digits plus a NUL, nine bytes against eight, so the call still
    // answers 0 but writes nothing and logs the attribute path.
    EXPECT_EQ(0, setDelay(0, 10000000 * kMs));
    EXPECT_EQ("", take(kAccel, "accel/polling_rate"));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag,
                              "AccelSensor::Delay() Failed to set delay: 10000000 [ms] - "
                              "/sys/class/input/event0/device/accel/polling_rate"));

    // Releasing the last user switches off but keeps the period: a new user at the same
    // period writes no period.
    EXPECT_EQ(0, activate(0, 0));
    EXPECT_EQ("0\0\0\0\0\0"s, take(kAccel, "accel/enable"));
    EXPECT_EQ(0, setDelay(0, 9999999 * kMs));
    EXPECT_EQ(0, activate(0, 1));
    // 9999999 ms is seven digits plus a NUL, exactly eight bytes, so this write fits.
    EXPECT_EQ("9999999\0"s, take(kAccel, "accel/polling_rate"));
}

// Releasing a motion handle that was never activated writes nothing, with or without the
// accelerometer on; handle 0 is skipped while on, since releasing it would switch it off.
TEST_F(SensorsModule, ReleasingAHandleThatIsNotOnWritesNothing) {
    for (bool accelOn : {false, true}) {
        SCOPED_TRACE(accelOn);
        if (accelOn) {
            ASSERT_EQ(0, activate(0, 1));
        }
        takeAll();
        for (int handle : {0, 3, 12, 8}) {
            if (handle == 0 && accelOn) continue;
            SCOPED_TRACE(handle);
            EXPECT_EQ(0, activate(handle, 0));
            EXPECT_TRUE(takeAll().empty());
        }
    }
}

// (1000000, -2000000, 500000) becomes (-19.6133, -9.80665, 4.903325): output x takes input y,
// output y the negated input x, z stays, and 1000000 units make 9.80665. The fourth and fifth
// arguments are the stamp's high and low 32 bits, giving 0x1200345678.
TEST_F(SensorsModule, AccelerometerSampleIsRemappedScaledAndStamped) {
    ASSERT_EQ(0, activate(0, 1));
    input(kAccel).send(FakeInputDevice::motionSample(1000000, -2000000, 500000, 0x12, 0x345678));
    const auto events = drain();
    ASSERT_EQ(1u, events.size());
    const sensors_event_t& event = events[0];
    EXPECT_EQ(104, event.version);
    EXPECT_EQ(0, event.sensor);
    EXPECT_EQ(SENSOR_TYPE_ACCELEROMETER, event.type);
    EXPECT_EQ(0x1200345678, event.timestamp);
    expectVector(event.acceleration.v, -19.6133f, -9.80665f, 4.903325f);
    EXPECT_EQ(3, event.acceleration.status);
}

// A key record and an unknown misc record ahead of the sample are each logged and skipped;
// splitting the records over two sends still yields one event stamped 9.
TEST_F(SensorsModule, UnknownMotionCodesAndTypesAreLoggedAndSkipped) {
    ASSERT_EQ(0, activate(0, 1));
    auto sample = FakeInputDevice::motionSample(0, 0, 1000000, 0, 9);
    sample.insert(sample.begin(), FakeInputDevice::record(EV_MSC, 5, 1));
    sample.insert(sample.begin(), FakeInputDevice::record(EV_KEY, 30, 1));
    input(kAccel).send({sample.begin(), sample.begin() + 4});
    input(kAccel).send({sample.begin() + 4, sample.end()});
    const auto events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(9, events[0].timestamp);
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag,
                              "AccelSensor: unknown event code (type = 4, code = 5)"));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag,
                              "AccelSensor: unknown event type (type = 1, code = 30)"));
}

// The device runs at the gyroscope's 20 ms while the accelerometer asked 100 ms, so handle 0 takes
// every 100 / 20 = 5th sample: of stamps 1 to 10 only 5 and 10 come out.
TEST_F(SensorsModule, SlowerUsersGetEveryNthSample) {
    ASSERT_EQ(0, activate(0, 1));
    ASSERT_EQ(0, setDelay(0, 100 * kMs));
    // The gyroscope registers with the accelerometer at its own period.
    ASSERT_EQ(0, activate(3, 1));
    ASSERT_EQ(0, setDelay(3, 20 * kMs));
    EXPECT_EQ(
            "100\0\0\0\0\0"
            "20\0\0\0\0\0\0"s,
            take(kAccel, "accel/polling_rate"));
    for (uint32_t i = 1; i <= 10; ++i)
        input(kAccel).send(FakeInputDevice::motionSample(0, 0, 1000000, 0, i));
    std::vector<int64_t> stamps;
    for (const sensors_event_t& event : drain())
        stamps.push_back(event.timestamp);
    EXPECT_EQ((std::vector<int64_t>{5, 10}), stamps);
}

// The gyroscope period is written as asked, but the accelerometer gets at least 10 ms: 5 ms writes
// 5 and 10, 20 ms writes 20 to both. Enabling and releasing the gyroscope also switches the
// accelerometer.
TEST_F(SensorsModule, GyroscopePeriodRegistersAtLeastTenMsWithTheAccelerometer) {
    struct Case {
        int64_t ms;
        std::string gyro;
        std::string accel;
    };
    ASSERT_EQ(0, activate(3, 1));
    EXPECT_EQ("1\0\0\0\0\0"s, take(kGyro, "gyro/enable"));
    EXPECT_EQ("1\0\0\0\0\0"s, take(kAccel, "accel/enable"));
    for (const Case& c : {Case{5, "5\0\0\0\0\0\0\0"s, "10\0\0\0\0\0\0"s},
                          Case{20, "20\0\0\0\0\0\0"s, "20\0\0\0\0\0\0"s}}) {
        SCOPED_TRACE(c.ms);
        ASSERT_EQ(0, setDelay(3, c.ms * kMs));
        EXPECT_EQ(c.gyro, take(kGyro, "gyro/polling_rate"));
        EXPECT_EQ(c.accel, take(kAccel, "accel/polling_rate"));
    }
    ASSERT_EQ(0, activate(3, 0));
    EXPECT_EQ("0\0\0\0\0\0"s, take(kGyro, "gyro/enable"));
    EXPECT_EQ("0\0\0\0\0\0"s, take(kAccel, "accel/enable"));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, kTag, "GyroSensor::Acc OFF"));
}

// Same axis swap as the accelerometer, at 1000000 units per degree per second, converted to
// radians: (1000000, 2000000, -3000000) gives (2, -1, -3) degrees per second.
TEST_F(SensorsModule, GyroscopeSampleIsRemappedAndScaled) {
    ASSERT_EQ(0, activate(3, 1));
    input(kGyro).send(FakeInputDevice::motionSample(1000000, 2000000, -3000000, 0, 77));
    const auto events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(3, events[0].sensor);
    EXPECT_EQ(SENSOR_TYPE_GYROSCOPE, events[0].type);
    EXPECT_EQ(77, events[0].timestamp);
    EXPECT_EQ(3, events[0].gyro.status);
    expectVector(events[0].gyro.v, 0.0349066f, -0.0174533f, -0.0523599f);
}

// After a period change the first sample (stamp 1) is discarded and the second (stamp 2) comes
// through.
TEST_F(SensorsModule, OneGyroscopeSampleIsDroppedAfterAPeriodChange) {
    ASSERT_EQ(0, activate(3, 1));
    ASSERT_EQ(0, setDelay(3, 20 * kMs));
    input(kGyro).send(FakeInputDevice::motionSample(0, 0, 0, 0, 1));
    input(kGyro).send(FakeInputDevice::motionSample(0, 0, 0, 0, 2));
    const auto events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(2, events[0].timestamp);
}

// The estimator's saved bias: 12 bytes, three little-endian floats in degrees per second.
class GyroscopeWithBias : public SensorsModule {
  protected:
    void SetUp() override {
        const float bias[3] = {1.0f, 2.0f, -4.0f};
        // Written ahead of the base SetUp, which opens the module.
        mRoot.write("/data/iNemoEngine_gbias.dat",
                    std::string(reinterpret_cast<const char*>(bias), sizeof(bias)));
        SensorsModule::SetUp();
    }
};

// The bias (1, 2, -4) degrees per second is subtracted in the output frame: calibrated values are
// (2-1, -1-2, -3+4) degrees in radians, while the uncalibrated event keeps the raw values and
// reports the bias.
TEST_F(GyroscopeWithBias, UncalibratedEventCarriesTheBiasTheCalibratedOneSubtracted) {
    const float degree = static_cast<float>(M_PI / 180.0);
    ASSERT_EQ(0, activate(3, 1));
    ASSERT_EQ(0, activate(12, 1));
    input(kGyro).send(FakeInputDevice::motionSample(1000000, 2000000, -3000000, 0, 8));
    // One slot: the uncalibrated event waits for the next call.
    sensors_event_t first;
    ASSERT_EQ(1, poll(&first, 1));
    const auto rest = drain();
    ASSERT_EQ(1u, rest.size());
    const sensors_event_t& second = rest[0];

    EXPECT_EQ(3, first.sensor);
    expectVector(first.gyro.v, 0.0349066f - degree, -0.0174533f - 2 * degree,
                 -0.0523599f + 4 * degree);
    EXPECT_EQ(12, second.sensor);
    EXPECT_EQ(SENSOR_TYPE_GYROSCOPE_UNCALIBRATED, second.type);
    EXPECT_EQ(8, second.timestamp);
    expectVector(second.uncalibrated_gyro.uncalib, 0.0349066f, -0.0174533f, -0.0523599f);
    expectVector(second.uncalibrated_gyro.bias, degree, 2 * degree, -4 * degree);
}

} // namespace
} // namespace sensorstest
