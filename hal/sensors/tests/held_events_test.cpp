// Events that did not fit into the caller's array come out at the next call, without waiting
// for new input.
#include <stdint.h>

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

} // namespace
} // namespace sensorstest
