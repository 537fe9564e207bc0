#include <math.h>
#include <stdint.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cv/clock.h"
#include "sensors_fixture.h"

namespace sensorstest {
namespace {

using cvtest::FakeInputDevice;
using testing::Pair;
using testing::UnorderedElementsAre;
using namespace std::string_literals;

constexpr int32_t kOneG = 1000000;        // micro-g
constexpr int32_t kOneRadPerS = 57295780; // micro-degrees per second
constexpr char kFusionBias[] = "/data/iNemo_gbias.dat";

class Fusion : public SensorsModule {
  protected:
    void SetUp() override {
        cv_clock_set_virtual(1);
        mRoot.makeDir("/data");
        SensorsModule::SetUp();
    }

    void accelAtRest() {
        input(kAccel).send(FakeInputDevice::motionSample(0, 0, kOneG, 0, 1));
        EXPECT_TRUE(drain().empty());
    }
    // A gyroscope sample turning about Z at `rate` micro-degrees per second.
    std::vector<sensors_event_t> gyroSample(uint32_t stamp, int32_t rate = 0) {
        input(kGyro).send(FakeInputDevice::motionSample(0, 0, rate, 0, stamp));
        return drain();
    }
};

TEST_F(Fusion, SourcesComeUpOnceAndGoDownOnce) {
    ASSERT_EQ(0, activate(8, 1));
    ASSERT_EQ(0, activate(9, 1));
    EXPECT_THAT(takeAll(),
                UnorderedElementsAre(
                        Pair(attributePath(input(kGyro), "gyro/enable"), "1\0\0\0\0\0"s),
                        Pair(attributePath(input(kGyro), "gyro/scale"), "2000\0\0"s),
                        Pair(attributePath(input(kAccel), "accel/enable"), "1\0\0\0\0\0"s),
                        Pair(attributePath(input(kAccel), "accel/scale"), "8\0\0\0\0\0"s)));
    ASSERT_EQ(0, activate(8, 0));
    ASSERT_EQ(0, activate(9, 0));
    EXPECT_EQ("0\0\0\0\0\0"s, take(kGyro, "gyro/enable"));
    EXPECT_EQ("0\0\0\0\0\0"s, take(kAccel, "accel/enable"));
}

TEST_F(Fusion, GravityAndLinearAccelerationPerGyroscopeSample) {
    ASSERT_EQ(0, activate(8, 1));
    ASSERT_EQ(0, activate(9, 1));
    accelAtRest();
    for (uint32_t stamp = 10; stamp < 13; ++stamp) {
        SCOPED_TRACE(stamp);
        const auto events = gyroSample(stamp);
        ASSERT_EQ(2u, events.size());
        const sensors_event_t& gravity = events[0];
        EXPECT_EQ(8, gravity.sensor);
        EXPECT_EQ(SENSOR_TYPE_GRAVITY, gravity.type);
        EXPECT_EQ(stamp, gravity.timestamp);
        EXPECT_EQ(3, gravity.acceleration.status);
        const float* g = gravity.acceleration.v;
        EXPECT_NEAR(9.80665f, sqrtf(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]), 1e-3f);
        EXPECT_NEAR(9.80665f, g[2], 1e-3f);
        const sensors_event_t& linear = events[1];
        EXPECT_EQ(9, linear.sensor);
        EXPECT_EQ(SENSOR_TYPE_LINEAR_ACCELERATION, linear.type);
        for (float v : linear.acceleration.v)
            EXPECT_NEAR(0.0f, v, 1e-3f);
    }
}

TEST_F(Fusion, ReleasingGameRotationSavesTheFilterBias) {
    ASSERT_EQ(0, activate(11, 1));
    EXPECT_FALSE(mRoot.exists(kFusionBias));
    ASSERT_EQ(0, activate(11, 0));
    EXPECT_EQ(12u, mRoot.read(kFusionBias).size());
}

TEST_F(Fusion, SlowerOutputsGetEveryNthFilterStep) {
    ASSERT_EQ(0, activate(8, 1));
    ASSERT_EQ(0, setDelay(8, 100 * kMs));
    EXPECT_EQ("10\0\0\0\0\0\0"s, take(kGyro, "gyro/polling_rate"));
    accelAtRest();
    std::vector<int64_t> stamps;
    // The first sample after the period change is dropped; then every tenth step counts.
    for (uint32_t stamp = 1; stamp <= 21; ++stamp) {
        for (const sensors_event_t& event : gyroSample(stamp))
            stamps.push_back(event.timestamp);
    }
    EXPECT_EQ((std::vector<int64_t>{11, 21}), stamps);
}

TEST_F(Fusion, AGapBetweenSamplesIsIntegratedAsTenMs) {
    ASSERT_EQ(0, activate(11, 1));
    accelAtRest();
    ASSERT_EQ(1u, gyroSample(1, kOneRadPerS).size());
    cv_sleep_ms(1000);
    const auto events = gyroSample(2, kOneRadPerS);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(11, events[0].sensor);
    EXPECT_EQ(SENSOR_TYPE_GAME_ROTATION_VECTOR, events[0].type);
    const float* q = events[0].data; // x, y, z, w
    const float yaw = fabsf(2.0f * atan2f(q[2], q[3]));
    // One second at 1 rad/s would turn by 1 rad; a 10 ms step turns by 0.01 rad.
    EXPECT_GT(yaw, 0.005f);
    EXPECT_LT(yaw, 0.03f);
}

TEST_F(Fusion, WithoutItsSourcesNothingIsEnabled) {
    closeDevice();
    cv::unregisterFakeDevice(input(kAccel).devicePath().c_str());
    mRoot.remove(input(kAccel).devicePath());
    openDevice();
    takeAll();
    EXPECT_EQ(-1, activate(8, 1));
    EXPECT_TRUE(takeAll().empty());
}

} // namespace
} // namespace sensorstest
