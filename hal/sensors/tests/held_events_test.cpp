// Events that did not fit into the caller's array come out at the next call, without waiting
// for new input.
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sensors_fixture.h"

namespace sensorstest {
namespace {

using cvtest::FakeInputDevice;

struct Held {
    const char* name;
    std::vector<int> handles; // switched on first
    Device device;
    // Two events' worth, sent at once: both fit into the driver's ring, so that the device has
    // nothing more to read.
    std::vector<input_event> records;
    int firstSensor;
    int secondSensor;
    int64_t secondStamp;
};

const Held kHeld[] = {
        {"StepDetector",
         {20},
         kStepDetector,
         join({FakeInputDevice::valueSample(EV_MSC, 4, 0),
               FakeInputDevice::valueSample(EV_MSC, 7, 2)}),
         20,
         20,
         2},
        {"SignificantMotion",
         {21},
         kSignMotion,
         join({FakeInputDevice::valueSample(EV_MSC, 4, 0),
               FakeInputDevice::valueSample(EV_MSC, 7, 2)}),
         21,
         21,
         2},
        {"Proximity",
         {},
         kProximity,
         join({FakeInputDevice::valueSample(EV_ABS, ABS_DISTANCE, 10, 1),
               FakeInputDevice::valueSample(EV_ABS, ABS_DISTANCE, 240, 2)}),
         7,
         7,
         2000000000},
        {"Light",
         {},
         kLight,
         join({FakeInputDevice::valueSample(EV_ABS, ABS_WHEEL, 9, 1),
               FakeInputDevice::valueSample(EV_ABS, ABS_WHEEL, 100, 2)}),
         4,
         4,
         2000000000},
};

class HeldEvents : public SensorsModule, public testing::WithParamInterface<Held> {};

TEST_P(HeldEvents, ComeOutAtTheNextCall) {
    const Held& c = GetParam();
    for (int handle : c.handles)
        ASSERT_EQ(0, activate(handle, 1));
    input(c.device).send(c.records);
    const auto first = pollAtOnce(1);
    ASSERT_EQ(1u, first.size());
    EXPECT_EQ(c.firstSensor, first[0].sensor);
    const auto second = pollAtOnce(1);
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(c.secondSensor, second[0].sensor);
    EXPECT_EQ(c.secondStamp, second[0].timestamp);
    EXPECT_TRUE(drain().empty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, HeldEvents, testing::ValuesIn(kHeld),
                         [](const testing::TestParamInfo<Held>& info) { return info.param.name; });

TEST_F(SensorsModule, ADeviceThatWentAwayStillHandsOutWhatWasRead) {
    input(kLight).send(join({FakeInputDevice::valueSample(EV_ABS, ABS_WHEEL, 9, 1),
                             FakeInputDevice::valueSample(EV_ABS, ABS_WHEEL, 100, 2)}));
    input(kLight).hangUp();
    const auto first = pollAtOnce(1);
    ASSERT_EQ(1u, first.size());
    EXPECT_EQ(0.0f, first[0].light);
    const auto second = pollAtOnce(1);
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(234.0f, second[0].light);
    EXPECT_TRUE(drain().empty());
}

// Outputs held after a call with room for one: a sample due on several outputs.
struct HeldOutputs {
    const char* name;
    std::vector<int> handles; // switched on first
    std::vector<std::pair<Device, std::vector<input_event>>> sends;
    Device device;                   // the device of the held outputs
    std::vector<int> held;           // held after the first call, in order
    int switchedOff;                 // then switched off
    std::vector<int> afterSwitchOff; // what comes out of the hold then
};

const HeldOutputs kHeldOutputs[] = {
        {"Gyroscope",
         {3, 12},
         {{kGyro, FakeInputDevice::motionSample(1000, 2000, 3000, 0, 1)}},
         kGyro,
         {12},
         12,
         {}},
        {"Fusion",
         {8, 9, 11},
         {{kAccel, FakeInputDevice::motionSample(0, 0, 1000000, 0, 1)},
          {kGyro, FakeInputDevice::motionSample(0, 0, 0, 0, 1)}},
         kGyro,
         {9, 11},
         9,
         {11}},
};

class HeldOutputsTest : public SensorsModule, public testing::WithParamInterface<HeldOutputs> {
  protected:
    void holdOutputs() {
        const HeldOutputs& c = GetParam();
        for (int handle : c.handles)
            ASSERT_EQ(0, activate(handle, 1));
        for (const auto& [device, records] : c.sends)
            input(device).send(records);
        ASSERT_EQ(1u, pollAtOnce(1).size());
    }
    static std::vector<int> sensorsOf(const std::vector<sensors_event_t>& events) {
        std::vector<int> sensors;
        for (const sensors_event_t& event : events)
            sensors.push_back(event.sensor);
        return sensors;
    }
};

TEST_P(HeldOutputsTest, AFailedReadAfterTheHoldStillHandsItOut) {
    holdOutputs();
    input(GetParam().device).sendBytes(std::string(10, '\x01')); // a cut record
    EXPECT_EQ(GetParam().held, sensorsOf(pollAtOnce(16)));
}

TEST_P(HeldOutputsTest, AnOutputSwitchedOffNeverComesOut) {
    holdOutputs();
    ASSERT_EQ(0, activate(GetParam().switchedOff, 0));
    EXPECT_EQ(GetParam().afterSwitchOff, sensorsOf(drain()));
}

INSTANTIATE_TEST_SUITE_P(Drivers, HeldOutputsTest, testing::ValuesIn(kHeldOutputs),
                         [](const testing::TestParamInfo<HeldOutputs>& info) {
                             return info.param.name;
                         });

TEST_F(SensorsModule, ProximityEventsNeverGoBackInTime) {
    // Four samples; the first call takes one, the ring keeps the second, the device the rest
    // (more than the ring has room for).
    input(kProximity)
            .send(join({FakeInputDevice::valueSample(EV_ABS, ABS_DISTANCE, 10, 1),
                        FakeInputDevice::valueSample(EV_ABS, ABS_DISTANCE, 10, 2),
                        FakeInputDevice::valueSample(EV_ABS, ABS_DISTANCE, 240, 3),
                        FakeInputDevice::valueSample(EV_ABS, ABS_DISTANCE, 30, 4)}));
    const auto first = pollAtOnce(1);
    ASSERT_EQ(1u, first.size());
    EXPECT_EQ(1000000000, first[0].timestamp);
    ASSERT_EQ(0, activate(7, 0));
    input(kProximity).setAbs(ABS_DISTANCE, 240);
    ASSERT_EQ(0, activate(7, 1));

    std::vector<std::pair<int64_t, float>> events;
    for (const sensors_event_t& event : drain())
        events.emplace_back(event.timestamp, event.distance);
    // What was read before the switch, then the state at the time it is handed out.
    EXPECT_EQ((std::vector<std::pair<int64_t, float>>{{2000000000, 6.0f},
                                                      {3000000000, 1.0f},
                                                      {4000000000, 5.0f},
                                                      {mAlarm->lastAnswer(), 1.0f}}),
              events);
}

} // namespace
} // namespace sensorstest
