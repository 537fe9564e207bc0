// How a waiting poll() call is woken and ended: a driver's state marked from another thread,
// signals, the order of the drivers, and a poll that fails.
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cvtest/fake_alarm.h"
#include "nine_axis_fixture.h"
#include "polling_thread.h"
#include "sensors_fixture.h"

namespace sensorstest {
namespace {

using cvtest::FakeInputDevice;
using namespace std::chrono_literals;

struct WakeCase {
    const char* name;
    const ModuleBuild* build;
    AbsState state;                            // what the device answers from now on
    std::vector<std::pair<int, int>> requests; // activate(handle, enabled) while the poll waits
    std::vector<std::pair<int, float>> events; // sensor and value of what comes out
};

const WakeCase kWakeCases[] = {
        // The phone is already at the ear: no input will come.
        {"ProximityState",
         &kReferenceBuild,
         {kProximity, ABS_DISTANCE, 250},
         {{7, 0}, {7, 1}},
         {{7, 1.0f}}},
        // The first user's initial state asks for a pass that reads the driver.
        {"FirstAccelerometerUser", &kNineAxisBuild, {kAcc, ABS_X, 1}, {{0, 1}}, {}},
        {"FirstGyroscopeUser", &kNineAxisBuild, {kGyr, ABS_X, 1}, {{3, 1}}, {}},
        {"FirstMagnetometerUser", &kNineAxisBuild, {kMag, ABS_X, 1}, {{1, 1}}, {}},
};

class PollWake : public BuildTest<WakeCase> {};

TEST_P(PollWake, AStateMarkedWhileThePollWaitsGetsItsPassAtOnce) {
    const WakeCase& c = GetParam();
    PollingThread thread(mDevice, 16, kMarker);
    ASSERT_TRUE(thread.waitUntilAsleep(2s));
    const long switches = thread.voluntarySwitches();
    input(c.state.device).setAbs(c.state.axis, c.state.value);
    for (const auto& [handle, enabled] : c.requests)
        ASSERT_EQ(0, activate(handle, enabled));

    // No input and no flush marker: the pass runs because the poll was woken.
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while (thread.voluntarySwitches() == switches && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_GT(thread.voluntarySwitches(), switches) << "the waiting poll was not woken";
    EXPECT_TRUE(thread.waitForEvents(c.events.size(), 1s));
    EXPECT_TRUE(thread.waitUntilAsleep(1s));
    // A pass that finds nothing keeps the call waiting.
    EXPECT_EQ(c.events.empty() ? std::vector<int>{} : std::vector<int>{1}, thread.results());
    thread.stop();

    const auto events = thread.events();
    ASSERT_EQ(c.events.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(c.events[i].first, events[i].sensor);
        EXPECT_EQ(c.events[i].second, events[i].data[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, PollWake, testing::ValuesIn(kWakeCases), buildCaseName<WakeCase>);

void ignoreSignal(int) {}

TEST_F(SensorsModule, ASignalToTheWaitingThreadDoesNotEndTheCall) {
    struct sigaction action {};
    action.sa_handler = ignoreSignal; // without SA_RESTART: poll() fails with EINTR
    ASSERT_EQ(0, sigaction(SIGUSR1, &action, nullptr));
    ASSERT_EQ(0, activate(20, 1));
    PollingThread thread(mDevice, 16, kMarker);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(thread.waitUntilAsleep(2s));
        const long switches = thread.voluntarySwitches();
        ASSERT_EQ(0, pthread_kill(thread.handle(), SIGUSR1));
        // Handled, and back to waiting.
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (thread.voluntarySwitches() == switches &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }
    input(kStepDetector).send(FakeInputDevice::valueSample(EV_MSC, 7, 5));
    ASSERT_TRUE(thread.waitForEvents(1, 2s));
    EXPECT_EQ(std::vector<int>{1}, thread.results());
    EXPECT_EQ(20, thread.events()[0].sensor);
}

TEST_F(SensorsModule, DriversAreServedInTheirOrder) {
    for (int handle : {3, 0, 20})
        ASSERT_EQ(0, activate(handle, 1));
    // Sent last driver first; every device is ready when the call polls.
    input(kProximity).send(FakeInputDevice::valueSample(EV_ABS, ABS_DISTANCE, 240, 5));
    input(kLight).send(FakeInputDevice::valueSample(EV_ABS, ABS_WHEEL, 100, 5));
    input(kStepDetector).send(FakeInputDevice::valueSample(EV_MSC, 7, 5));
    input(kAccel).send(FakeInputDevice::motionSample(0, 0, 1000000, 0, 5));
    input(kGyro).send(FakeInputDevice::motionSample(1000, 0, 0, 0, 5));
    std::vector<int> sensors;
    for (const sensors_event_t& event : pollAtOnce(16))
        sensors.push_back(event.sensor);
    // Gyroscope, accelerometer, step detector, light, proximity: driver indexes 0, 1, 4, 6, 7.
    EXPECT_EQ((std::vector<int>{3, 0, 20, 4, 7}), sensors);
}

// An alarm device whose time query, made by the polling thread while it hands out the
// proximity state, leaves the process fewer descriptors than the poll set has: the call's
// next poll() fails (EINVAL).
class ClampingAlarm : public cvtest::FakeAlarm {
  public:
    int ioctl(unsigned long request, void* arg) override {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 3;
        setrlimit(RLIMIT_NOFILE, &limit);
        return FakeAlarm::ioctl(request, arg);
    }
};

TEST_F(SensorsModule, APollFailureAfterEventsWereGatheredAnswersTheEvents) {
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
    auto alarm = std::make_shared<ClampingAlarm>();
    alarm->setElapsedRealtime(kAlarmNs);
    cv::registerFakeDevice("/dev/alarm", alarm);
    ASSERT_EQ(0, activate(7, 0));
    ASSERT_EQ(0, activate(7, 1));

    sensors_event_t events[16];
    const int gathered = poll(events, 16);
    const int failed = poll(events + 1, 15); // nothing gathered yet: the failure itself
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(1, gathered);
    EXPECT_EQ(7, events[0].sensor);
    EXPECT_EQ(kAlarmNs, events[0].timestamp);
    EXPECT_EQ(-EINVAL, failed);
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag, "poll() failed (Invalid argument)"));
}

} // namespace
} // namespace sensorstest
