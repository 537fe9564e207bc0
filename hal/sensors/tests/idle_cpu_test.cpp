// Whatever the drivers went through, a polling thread without input sleeps in poll().
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "nine_axis_fixture.h"
#include "polling_thread.h"
#include "sensors_fixture.h"

namespace sensorstest {
namespace {

using cvtest::FakeInputDevice;
using namespace std::chrono_literals;

using Requests = std::vector<std::pair<int, int>>; // activate(handle, enabled)

struct IdleCase {
    const char* name;
    const ModuleBuild* build;
    Requests before; // made before the polling thread starts
    std::vector<std::pair<int, std::vector<input_event>>> sends; // then sent, by device
    int heldCalls; // then calls with room for one event, leaving outputs held
    int device;
    void (FakeInputDevice::*gone)(); // then `device` goes away (or not)
    Requests whileWaiting;           // made while the thread waits
    size_t events;                   // what the thread receives
};

const IdleCase kIdleCases[] = {
        {"ProximityOffAndOn",
         &kReferenceBuild,
         {},
         {},
         0,
         kProximity,
         nullptr,
         {{7, 0}, {7, 1}},
         1},
        {"HeldGyroscopeOutput",
         &kReferenceBuild,
         {{3, 1}, {12, 1}},
         {{kGyro, FakeInputDevice::motionSample(1000, 2000, 3000, 0, 1)}},
         1,
         kGyro,
         nullptr,
         {},
         1},
        {"HeldFusionOutputs",
         &kReferenceBuild,
         {{8, 1}, {9, 1}, {11, 1}},
         {{kAccel, FakeInputDevice::motionSample(0, 0, 1000000, 0, 1)},
          {kGyro, FakeInputDevice::motionSample(0, 0, 0, 0, 1)}},
         1,
         kGyro,
         nullptr,
         {},
         2},
        {"HeldStepDetectorSample",
         &kReferenceBuild,
         {{20, 1}},
         {{kStepDetector, join({FakeInputDevice::valueSample(EV_MSC, 7, 1),
                                FakeInputDevice::valueSample(EV_MSC, 7, 2)})}},
         1,
         kStepDetector,
         nullptr,
         {},
         1},
        {"UnpluggedDevice",
         &kReferenceBuild,
         {{0, 1}},
         {},
         0,
         kAccel,
         &FakeInputDevice::unplug,
         {},
         0},
        {"HungUpDevice",
         &kReferenceBuild,
         {{0, 1}},
         {},
         0,
         kAccel,
         &FakeInputDevice::hangUp,
         {},
         0},
        {"FirstAccelerometerUser", &kNineAxisBuild, {}, {}, 0, kAcc, nullptr, {{0, 1}}, 0},
        {"FirstGyroscopeUser", &kNineAxisBuild, {}, {}, 0, kGyr, nullptr, {{3, 1}}, 0},
        {"FirstUncalibratedGyroscopeUser", &kNineAxisBuild, {}, {}, 0, kGyr, nullptr, {{12, 1}}, 0},
        {"FirstMagnetometerUser", &kNineAxisBuild, {}, {}, 0, kMag, nullptr, {{1, 1}}, 0},
        {"FirstUncalibratedMagnetometerUser",
         &kNineAxisBuild,
         {},
         {},
         0,
         kMag,
         nullptr,
         {{14, 1}},
         0},
        {"HeldMagnetometerOutput",
         &kNineAxisBuild,
         {{1, 1}, {14, 1}},
         {{kMag, FakeInputDevice::absSample(1000, 2000, 3000, 9, 0)}},
         1,
         kMag,
         nullptr,
         {},
         1},
        {"UnpluggedDevice",
         &kNineAxisBuild,
         {{1, 1}},
         {},
         0,
         kMag,
         &FakeInputDevice::unplug,
         {},
         0},
};

class IdleCpu : public BuildTest<IdleCase> {};

TEST_P(IdleCpu, ThePollingThreadSleepsWithoutInput) {
    const IdleCase& c = GetParam();
    for (const auto& [handle, enabled] : c.before)
        ASSERT_EQ(0, activate(handle, enabled));
    for (const auto& [device, records] : c.sends)
        input(device).send(records);
    for (int call = 0; call < c.heldCalls; ++call)
        ASSERT_EQ(1u, pollAtOnce(1).size());
    if (c.gone) {
        drain(); // nothing pending: the poll set alone tells that the device went away
        (input(c.device).*c.gone)();
    }

    // As the sensor service polls: room for one event, call after call.
    PollingThread thread(mDevice, 1, kMarker);
    thread.waitUntilAsleep(1s);
    for (const auto& [handle, enabled] : c.whileWaiting)
        ASSERT_EQ(0, activate(handle, enabled));
    EXPECT_TRUE(thread.waitForEvents(c.events, 2s));
    thread.waitUntilAsleep(1s); // a spinning thread never does: it is measured all the same

    const int64_t before = thread.cpuNs();
    std::this_thread::sleep_for(1s);
    const int64_t used = thread.cpuNs() - before;
    EXPECT_LT(used, 10000000) << "ns of CPU in a second without input";

    thread.stop();
    EXPECT_EQ(c.events, thread.events().size());
    for (int result : thread.results())
        EXPECT_GT(result, 0) << "a call returned without events";
}

INSTANTIATE_TEST_SUITE_P(Builds, IdleCpu, testing::ValuesIn(kIdleCases), buildCaseName<IdleCase>);

} // namespace
} // namespace sensorstest
