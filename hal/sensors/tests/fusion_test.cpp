#include <math.h>
#include <stdint.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cv/clock.h"
#include "cv/fake_device.h"
#include "sensors_fixture.h"

namespace sensorstest {
namespace {

using cvtest::FakeInputDevice;
using testing::Contains;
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
    // The heading of a game rotation event (x, y, z, w), in rad.
    static float yaw(const sensors_event_t& event) {
        return 2.0f * atan2f(event.data[2], event.data[3]);
    }
    // Gyroscope samples stamped `first` to `last` (at rest): the stamps of the events of
    // `sensor` they gave.
    std::vector<int64_t> stampsOf(int sensor, uint32_t first, uint32_t last) {
        std::vector<int64_t> stamps;
        for (uint32_t stamp = first; stamp <= last; ++stamp) {
            for (const sensors_event_t& event : gyroSample(stamp)) {
                if (event.sensor == sensor) stamps.push_back(event.timestamp);
            }
        }
        return stamps;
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
    // The first sample after the period change is dropped; then every tenth step counts.
    EXPECT_EQ((std::vector<int64_t>{11, 21}), stampsOf(8, 1, 21));
}

TEST_F(Fusion, AStepOverThirtyMsIsIntegratedAsTenMs) {
    struct Case {
        uint64_t gapMs;
        float yaw; // rad turned at 1 rad/s
    };
    for (const Case& c : {Case{20, 0.02f}, Case{30, 0.03f}, Case{31, 0.01f}, Case{1000, 0.01f}}) {
        SCOPED_TRACE(c.gapMs);
        ASSERT_EQ(0, activate(11, 1));
        accelAtRest();
        ASSERT_EQ(1u, gyroSample(1).size()); // the first step takes the tilt only
        cv_sleep_ms(c.gapMs);
        const auto events = gyroSample(2, kOneRadPerS);
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(11, events[0].sensor);
        EXPECT_EQ(SENSOR_TYPE_GAME_ROTATION_VECTOR, events[0].type);
        EXPECT_NEAR(c.yaw, yaw(events[0]), 0.001f);
        ASSERT_EQ(0, activate(11, 0));
    }
}

TEST_F(Fusion, WithoutEitherSourceNothingIsEnabled) {
    struct Source {
        Device device;
        const char* name;
    };
    for (const Source& c : {Source{kAccel, "ST LSM6DS3 Accelerometer Sensor"},
                            Source{kGyro, "ST LSM6DS3 Gyroscope Sensor"}}) {
        const Device source = c.device;
        SCOPED_TRACE(c.name);
        closeDevice();
        cv::unregisterFakeDevice(input(source).devicePath().c_str());
        mRoot.remove(input(source).devicePath());
        openDevice();
        takeAll();
        EXPECT_EQ(-1, activate(8, 1));
        EXPECT_EQ(-1, activate(11, 1));
        EXPECT_TRUE(takeAll().empty());
        closeDevice();
        mInputs[source] = FakeInputDevice::create(mRoot, source, c.name);
        openDevice();
    }
}

TEST_F(Fusion, ReleasingOneOutputKeepsTheSourcesForTheOthers) {
    ASSERT_EQ(0, activate(8, 1));
    ASSERT_EQ(0, activate(11, 1));
    ASSERT_EQ(0, setDelay(8, 20 * kMs));
    ASSERT_EQ(0, setDelay(11, 20 * kMs));
    ASSERT_EQ(0, activate(3, 1));
    ASSERT_EQ(0, setDelay(3, 200 * kMs));
    takeAll();
    accelAtRest();

    ASSERT_EQ(0, activate(8, 0));
    EXPECT_TRUE(takeAll().empty());
    // Game rotation still steps every second sample of the 10 ms the sources keep.
    EXPECT_EQ((std::vector<int64_t>{3, 5}), stampsOf(11, 1, 5));

    // The last output lets the sources go back to the gyroscope's own period.
    ASSERT_EQ(0, activate(11, 0));
    EXPECT_EQ("200\0\0\0\0\0"s, take(kGyro, "gyro/polling_rate"));
    EXPECT_EQ("200\0\0\0\0\0"s, take(kAccel, "accel/polling_rate"));
}

TEST_F(Fusion, CloseSwitchesTheSourcesOff) {
    ASSERT_EQ(0, activate(8, 1));
    ASSERT_EQ(0, activate(11, 1));
    takeAll();
    closeDevice();
    const auto written = takeAll();
    EXPECT_THAT(written,
                Contains(Pair(attributePath(input(kGyro), "gyro/enable"), "0\0\0\0\0\0"s)));
    EXPECT_THAT(written,
                Contains(Pair(attributePath(input(kAccel), "accel/enable"), "0\0\0\0\0\0"s)));
    // A device opened again starts with every output off.
    openDevice();
    takeAll();
    drain();
    input(kGyro).send(FakeInputDevice::motionSample(0, 0, 0, 0, 1));
    EXPECT_TRUE(drain().empty());
}

TEST_F(Fusion, OutputsThatDidNotFitComeOutAtTheNextCall) {
    ASSERT_EQ(0, activate(8, 1));
    ASSERT_EQ(0, activate(9, 1));
    accelAtRest();
    std::vector<int> sensors;
    for (uint32_t stamp = 1; stamp <= 2; ++stamp) {
        input(kGyro).send(FakeInputDevice::motionSample(0, 0, 0, 0, stamp));
        for (int call = 0; call < 2; ++call) {
            for (const sensors_event_t& event : pollAtOnce(1))
                sensors.push_back(event.sensor);
        }
    }
    EXPECT_EQ((std::vector<int>{8, 9, 8, 9}), sensors);
    EXPECT_TRUE(drain().empty());
}

TEST_F(Fusion, FollowsAChangeOfTheGyroscopePeriod) {
    ASSERT_EQ(0, activate(8, 1));
    ASSERT_EQ(0, setDelay(8, 40 * kMs)); // every fourth step at 10 ms
    accelAtRest();
    takeAll();
    ASSERT_EQ(0, activate(3, 1));
    ASSERT_EQ(0, setDelay(3, 5 * kMs)); // the hardware now runs at 5 ms: every eighth step
    EXPECT_EQ("5\0\0\0\0\0\0\0"s, take(kGyro, "gyro/polling_rate"));
    // The sample that shows the new period is dropped; eight steps each from then on.
    EXPECT_EQ((std::vector<int64_t>{10, 18}), stampsOf(8, 1, 18));
}

TEST_F(Fusion, EachOutputSwitchesItsOwnFilterOnly) {
    // The filters save their bias whenever one is switched off, so the file tells which
    // filter a request reached.
    struct Case {
        int handle;
        int type;
    };
    for (const Case& c : {Case{8, SENSOR_TYPE_GRAVITY}, Case{9, SENSOR_TYPE_LINEAR_ACCELERATION},
                          Case{11, SENSOR_TYPE_GAME_ROTATION_VECTOR}}) {
        SCOPED_TRACE(c.handle);
        mRoot.remove(kFusionBias);
        ASSERT_EQ(0, activate(c.handle, 1));
        EXPECT_FALSE(mRoot.exists(kFusionBias));
        accelAtRest();
        const auto events = gyroSample(1);
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(c.handle, events[0].sensor);
        EXPECT_EQ(c.type, events[0].type);
        ASSERT_EQ(0, activate(c.handle, 0));
        EXPECT_EQ(12u, mRoot.read(kFusionBias).size());
    }
}

// Whether a setDelay came before the first enable.
class FusionFirstSample : public Fusion, public testing::WithParamInterface<bool> {};

TEST_P(FusionFirstSample, IsDroppedWhenTheEnableFollowsASetDelay) {
    if (GetParam()) {
        ASSERT_EQ(0, setDelay(8, 10 * kMs));
    }
    // A sample while every output is off uses up the drop that the period change asked for:
    // the enable asks for it again.
    EXPECT_TRUE(gyroSample(0).empty());
    ASSERT_EQ(0, activate(8, 1));
    accelAtRest();
    const std::vector<int64_t> expected =
            GetParam() ? std::vector<int64_t>{2} : std::vector<int64_t>{1, 2};
    EXPECT_EQ(expected, stampsOf(8, 1, 2));
}

INSTANTIATE_TEST_SUITE_P(SetDelayFirst, FusionFirstSample, testing::Bool());

TEST_F(Fusion, AFailedGetterEndsTheOutputsOfItsSample) {
    ASSERT_EQ(0, activate(8, 1));
    ASSERT_EQ(0, activate(11, 1));
    accelAtRest();
    ASSERT_EQ(2u, gyroSample(1).size());
    // A second device starts the library afresh with both filters off, while both outputs stay
    // on; game rotation switches its filter on again, gravity's stays off and fails first.
    hw_device_t* second = nullptr;
    ASSERT_EQ(0, mModule->common.methods->open(&mModule->common, SENSORS_HARDWARE_POLL, &second));
    ASSERT_EQ(0, activate(11, 1));
    EXPECT_TRUE(gyroSample(2).empty());
    second->close(second);
}

// The gyroscope estimator's saved bias: -8 degrees per second about Z.
class FusionWithGyroscopeBias : public Fusion {
  protected:
    void SetUp() override {
        const float bias[3] = {0.0f, 0.0f, -8.0f};
        mRoot.write("/data/iNemoEngine_gbias.dat",
                    std::string(reinterpret_cast<const char*>(bias), sizeof(bias)));
        Fusion::SetUp();
    }
};

TEST_F(FusionWithGyroscopeBias, TheFilterTurnsByTheRateLessTheBias) {
    ASSERT_EQ(0, activate(11, 1));
    accelAtRest();
    ASSERT_EQ(1u, gyroSample(1).size());
    cv_sleep_ms(30);
    // 8 degrees per second less the bias: 16 degrees per second for 30 ms.
    const auto events = gyroSample(2, 8000000);
    ASSERT_EQ(1u, events.size());
    EXPECT_NEAR(16 * 0.03 * M_PI / 180, yaw(events[0]), 0.0005);
}

} // namespace
} // namespace sensorstest
