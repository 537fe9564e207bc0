/*
 * Tests the sensors module through the SensorsModule fixture, covering the step counter, step
 * detector, significant motion, light and proximity sensors, and device trees that are broken
 * before opening. Each test drives the module with activate and setDelay and feeds records into
 * fake input devices. take and takeChip return what the module wrote to an attribute, and drain
 * returns the events it reported. BrokenTree postpones opening, so a test can alter the tree first
 * and then call open.
 */
#include <dirent.h>
#include <stdint.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sensors_fixture.h"

namespace sensorstest {
namespace {

using cvtest::FakeInputDevice;
using namespace std::string_literals;

// Two enable requests lead to one write. A count above INT32_MAX sent in a signed record must come
// back as the same unsigned 64-bit value, and the code-7 record's value becomes the timestamp.
TEST_F(SensorsModule, StepCountIsReportedUnsigned) {
    ASSERT_EQ(0, activate(19, 1));
    ASSERT_EQ(0, activate(19, 1));
    EXPECT_EQ("1\0\0\0\0\0"s, take(kStepCounter, "step_c/enable")); // once
    input(kStepCounter)
            .send({FakeInputDevice::record(EV_MSC, 0, static_cast<int32_t>(4000000000u)),
                   FakeInputDevice::record(EV_MSC, 4, 0), FakeInputDevice::record(EV_MSC, 7, 42),
                   FakeInputDevice::record(EV_SYN, 0, 0)});
    const auto events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(19, events[0].sensor);
    EXPECT_EQ(SENSOR_TYPE_STEP_COUNTER, events[0].type);
    EXPECT_EQ(42, events[0].timestamp);
    EXPECT_EQ(4000000000u, events[0].u64.step_counter);
}

TEST_F(SensorsModule, AFailedSwitchOnCountsAsOn) {
    // The attribute becomes a link to /dev/full, where every write fails, so the enable attempt
    // fails while the rest of the tree stays intact.
    const std::string enable = attributePath(input(kStepDetector), "step_d/enable");
    // Drops the fixture's record of this attribute before the file under it is replaced.
    mFifos.erase(enable);
    mRoot.remove(enable);
    mRoot.linkToDevFull(enable);
    const std::string failed = "StepDetectorSensor::Enable() Failed to set enable: 1 - " + enable;
    // The write fails and activate answers -1, yet the log shows mEnabled already set to 1.
    EXPECT_EQ(-1, activate(20, 1));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag, failed));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag,
                              "StepDetectorSensor::enable(1), handle: 20, mEnabled: 1"));
    // Already on: no second attempt.
    mLog.clear();
    // The sensor counts as on, so this request answers 0 without writing and logs at debug level
    // only.
    EXPECT_EQ(0, activate(20, 1));
    EXPECT_FALSE(mLog.contains(ANDROID_LOG_ERROR, kTag, failed));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, kTag,
                              "StepDetectorSensor::enable(1), handle: 20, mEnabled: 1"));
    // Switching off writes again, fails again and stays on.
    EXPECT_EQ(-1, activate(20, 0));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag,
                              "StepDetectorSensor::enable(0), handle: 20, mEnabled: 1"));
}

// A repeated identical period writes nothing. The written number is the period in kMs units, so 20
// * kMs writes "20", and 500000 writes "0", as expected below.
TEST_F(SensorsModule, StepCounterPeriodIsWrittenOncePerChange) {
    EXPECT_EQ(0, setDelay(19, 20 * kMs));
    EXPECT_EQ(0, setDelay(19, 20 * kMs));
    EXPECT_EQ("20\0\0\0\0\0\0"s, take(kStepCounter, "step_c/max_delivery_rate"));
    EXPECT_EQ(0, setDelay(19, 500000));
    EXPECT_EQ("0\0\0\0\0\0\0\0"s, take(kStepCounter, "step_c/max_delivery_rate"));
}

// The sample's value 3 does not matter, because each code-7 sample yields one event with data 1.0.
// The code-9 record is only logged as unknown and adds no event.
TEST_F(SensorsModule, StepDetectorSendsOneStepPerSample) {
    ASSERT_EQ(0, activate(20, 1));
    input(kStepDetector).send(FakeInputDevice::valueSample(EV_MSC, 7, 3));
    input(kStepDetector).send({FakeInputDevice::record(EV_MSC, 9, 1)});
    const auto events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(20, events[0].sensor);
    EXPECT_EQ(SENSOR_TYPE_STEP_DETECTOR, events[0].type);
    EXPECT_EQ(1.0f, events[0].data[0]);
    EXPECT_TRUE(
            mLog.contains(ANDROID_LOG_ERROR, kTag,
                          "StepDetectorSensor: unknown event code \t\t\t\t\t(type = 4, code = 9)"));
}

// After its single event the sensor writes 0 to its own enable attribute and clears mEnabled, with
// no request from the caller.
TEST_F(SensorsModule, SignificantMotionFiresOnceAndSwitchesItselfOff) {
    ASSERT_EQ(0, activate(21, 1));
    EXPECT_EQ("1\0\0\0\0\0"s, take(kSignMotion, "sign_m/enable"));
    input(kSignMotion).send(FakeInputDevice::valueSample(EV_MSC, 7, 5));
    const auto events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(21, events[0].sensor);
    EXPECT_EQ(SENSOR_TYPE_SIGNIFICANT_MOTION, events[0].type);
    EXPECT_EQ(1.0f, events[0].data[0]);
    EXPECT_EQ("0\0\0\0\0\0"s, take(kSignMotion, "sign_m/enable"));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, kTag,
                              "SignMotionSensor::enable(0), handle: 21, mEnabled: 0"));
}

// Checks both ends of each table row. Raw values of 60000 and above, and -1, all land on the top
// row, 38961.
TEST_F(SensorsModule, LightMapsEveryRowOfItsTable) {
    struct Case {
        int32_t raw;
        float lux;
    };
    // The last value below each threshold and the threshold itself.
    const Case cases[] = {
            {0, 0},         {9, 0},         {10, 24},       {19, 24},       {20, 36},
            {29, 36},       {30, 45},       {39, 45},       {40, 111},      {99, 111},
            {100, 234},     {199, 234},     {200, 327},     {299, 327},     {300, 444},
            {399, 444},     {400, 524},     {499, 524},     {500, 812},     {799, 812},
            {800, 1001},    {999, 1001},    {1000, 2162},   {1999, 2162},   {2000, 3420},
            {2999, 3420},   {3000, 5123},   {4999, 5123},   {5000, 6494},   {9999, 6494},
            {10000, 19481}, {29999, 19481}, {30000, 38961}, {59999, 38961}, {60000, 38961},
            {-1, 38961},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        // A repeated level is reported only after an enable request, as the next test shows.
        // Without this call, 9 following 0 (both 0 lux) would yield no event.
        ASSERT_EQ(0, activate(4, 1)); // the next reading is reported whatever it is
        input(kLight).send(FakeInputDevice::valueSample(EV_ABS, ABS_WHEEL, c.raw));
        const auto events = drain();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(c.lux, events[0].light);
    }
}

TEST_F(SensorsModule, NoLightWhileOff) {
    ASSERT_EQ(0, activate(4, 0));
    // Switching light off writes "0" to the chip's statelight attribute.
    EXPECT_EQ("0\0"s, takeChip("statelight"));
    input(kLight).send(FakeInputDevice::valueSample(EV_ABS, ABS_WHEEL, 500));
    EXPECT_TRUE(drain().empty());
    ASSERT_EQ(0, activate(4, 1));
    input(kLight).send(FakeInputDevice::valueSample(EV_ABS, ABS_WHEEL, 500));
    EXPECT_EQ(1u, drain().size());
}

// Only changes of level are reported: 150 and 199 both map to 234, so only the first of them
// yields an event. 59999 and 70000 yield two events because 10 (24 lux) lies between them.
TEST_F(SensorsModule, LightIsReportedOncePerLevel) {
    struct Case {
        int32_t raw;
        float lux;
    };
    // Each level differs from the one before, so each is reported.
    const Case cases[] = {{9, 0},         {10, 24}, {150, 234},     {199, 234}, {200, 327},
                          {59999, 38961}, {10, 24}, {70000, 38961}, {1, 0},     {-1, 38961}};
    std::vector<float> expected;
    for (const Case& c : cases) {
        input(kLight).send(FakeInputDevice::valueSample(EV_ABS, ABS_WHEEL, c.raw));
        // Builds the expected list by dropping consecutive duplicates of lux, matching the
        // module's rule.
        if (expected.empty() || expected.back() != c.lux) expected.push_back(c.lux);
    }
    std::vector<float> reported;
    for (const sensors_event_t& event : drain()) {
        EXPECT_EQ(4, event.sensor);
        EXPECT_EQ(SENSOR_TYPE_LIGHT, event.type);
        reported.push_back(event.light);
    }
    EXPECT_EQ(expected, reported);

    // A constant level again only after the next enable request, even for an enabled sensor.
    input(kLight).send(FakeInputDevice::valueSample(EV_ABS, ABS_WHEEL, -1));
    EXPECT_TRUE(drain().empty());
    ASSERT_EQ(0, activate(4, 1));
    // An enable request for an enabled light writes nothing to statelight, yet it still lets the
    // next equal level through.
    EXPECT_EQ("", takeChip("statelight"));
    input(kLight).send(FakeInputDevice::valueSample(EV_ABS, ABS_WHEEL, -1));
    EXPECT_EQ(1u, drain().size());
}

// Unlike light, proximity reports every sample, repeats included. Each event carries its record's
// time: 100 s and 250000 µs give 100250000000 ns.
TEST_F(SensorsModule, ProximityReportsEverySampleStampedWithItsRecord) {
    struct Case {
        int32_t raw;
        float cm;
    };
    // -1 keeps the distance before it, whichever row -1 would map to.
    const Case cases[] = {{24, 6}, {-1, 6}, {25, 5}, {249, 1}, {250, 1}, {251, 1}, {-1, 1}, {0, 6}};
    for (const Case& c : cases)
        input(kProximity)
                .send(FakeInputDevice::valueSample(EV_ABS, ABS_DISTANCE, c.raw, 100, 250000));
    const auto events = drain();
    ASSERT_EQ(std::size(cases), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(7, events[i].sensor);
        EXPECT_EQ(cases[i].cm, events[i].distance);
        EXPECT_EQ(100250000000, events[i].timestamp);
    }
}

TEST_F(SensorsModule, ProximitySwitchDeliversTheCurrentStateAtTheNextPass) {
    using namespace std::string_literals;
    // Switching off writes "0" to the chip's state attribute and reports nothing.
    ASSERT_EQ(0, activate(7, 0));
    EXPECT_EQ("0\0"s, takeChip("state"));
    // Switched off: the state is taken but not reported.
    EXPECT_TRUE(drain().empty());

    input(kProximity).setAbs(ABS_DISTANCE, 250);
    mAlarm->setElapsedRealtime(77);
    // Switching on reads the current distance (250, which maps to 1 cm) and reports it stamped
    // with the alarm clock's elapsed time, 77.
    ASSERT_EQ(0, activate(7, 1));
    auto events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(1.0f, events[0].distance);
    EXPECT_EQ(77, events[0].timestamp);

    // A failing query leaves nothing pending.
    ASSERT_EQ(0, activate(7, 0));
    EXPECT_TRUE(drain().empty());
    input(kProximity).failAbs(ABS_DISTANCE, EIO);
    // When the distance query fails with EIO, switching on yields no event.
    ASSERT_EQ(0, activate(7, 1));
    EXPECT_TRUE(drain().empty());
}

// Trees that differ from the full one before the module is opened.
class BrokenTree : public SensorsModule {
  protected:
    // Builds the tree without opening the module, so each test can change files before calling
    // open or openDevice.
    void SetUp() override { buildTree(); }
    // Opens the module and discards the attribute writes and events that opening produced, so
    // later checks see only the test's own effects.
    void open() {
        openDevice();
        takeAll();
        drain();
    }
};

// A missing enable file makes activate fail while mEnabled is set anyway. A directory in place of
// polling_rate leaves activate and setDelay answering 0, and only the log shows the failed delay
// write.
TEST_F(BrokenTree, AMissingOrDirectoryAttributeFailsWithItsLine) {
    const std::string enable = attributePath(input(kAccel), "accel/enable");
    mFifos.erase(enable);
    mRoot.remove(enable);
    const std::string rate = attributePath(input(kGyro), "gyro/polling_rate");
    mFifos.erase(rate);
    mRoot.remove(rate);
    mRoot.makeDir(rate);
    open();

    EXPECT_EQ(-1, activate(0, 1));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag,
                              "AccelSensor::Enable(Accel) Failed to set enable: 1 - " + enable));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag,
                              "AccelSensor::enable(1), handle: 0, what: 0, mEnabled: 1"));
    EXPECT_EQ(0, activate(3, 1));
    EXPECT_EQ(0, setDelay(3, 20 * kMs));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag,
                              "Gyro::Delay() Failed to set delay: 20 [ms] - " + rate));
}

// With the step counter's device gone, no sysfs path is found. Enable then fails on the bare
// relative attribute path, and no attribute anywhere receives a write.
TEST_F(BrokenTree, AMissingInputDeviceWritesNothingAnywhere) {
    cv::unregisterFakeDevice(input(kStepCounter).devicePath().c_str());
    mRoot.remove(input(kStepCounter).devicePath());
    open();
    EXPECT_TRUE(
            mLog.contains(ANDROID_LOG_ERROR, kTag,
                          "couldn't find sysfs path for device 'ST LSM6DS3 Step Counter Sensor' "));
    EXPECT_EQ(-1, activate(19, 1));
    EXPECT_TRUE(
            mLog.contains(ANDROID_LOG_ERROR, kTag,
                          "StepCounterSensor::Enable() Failed to set enable: 1 - step_c/enable"));
    EXPECT_TRUE(takeAll().empty());
}

// A device whose name cannot be read is treated as absent, and the accelerometer logs an empty
// sysfs path.
TEST_F(BrokenTree, ADeviceWhoseNameQueryFailsIsNotFound) {
    input(kAccel).failName(EIO);
    openDevice();
    EXPECT_TRUE(mLog.contains(
            ANDROID_LOG_ERROR, kTag,
            "couldn't find sysfs path for device 'ST LSM6DS3 Accelerometer Sensor' "));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag,
                              "AccelSensor::AccelSensor accel_device_sysfs_path:() not found"));
}

// A second device gets the step detector's name. The module uses whichever one the directory
// listing yields first, and it ignores events from the other.
TEST_F(BrokenTree, OfTwoDevicesWithTheSameNameTheFirstFoundWins) {
    constexpr int kTwin = 9;
    mInputs[kTwin] = FakeInputDevice::create(mRoot, kTwin, "ST LSM6DS3 Step Detector Sensor");
    addFifo(attributePath(input(kTwin), "step_d/enable"));
    // The lookup goes through the folder in its own order.
    int first = -1;
    {
        // Reads /dev/input in the same directory order the lookup sees, to learn which of the two
        // devices comes first.
        std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(mRoot.path("/dev/input").c_str()),
                                                closedir);
        ASSERT_TRUE(dir);
        while (const dirent* entry = readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name == "event" + std::to_string(kStepDetector)) first = kStepDetector;
            if (name == "event" + std::to_string(kTwin)) first = kTwin;
            if (first >= 0) break;
        }
    }
    ASSERT_GE(first, 0);
    const int second = first == kTwin ? kStepDetector : kTwin;
    open();

    ASSERT_EQ(0, activate(20, 1));
    EXPECT_EQ("1\0\0\0\0\0"s, take(first, "step_d/enable"));
    EXPECT_EQ("", take(second, "step_d/enable"));
    input(second).send(FakeInputDevice::valueSample(EV_MSC, 7, 1));
    input(first).send(FakeInputDevice::valueSample(EV_MSC, 7, 2));
    const auto events = drain();
    ASSERT_EQ(1u, events.size());
    // Timestamp 2 comes from the sample sent to the first device, so the other device's sample
    // (value 1) was ignored.
    EXPECT_EQ(2, events[0].timestamp);
}

// Without /dev/alarm, the one event produced by opening is stamped from CLOCK_BOOTTIME, so its
// time must lie between the two readings taken around the open.
TEST_F(BrokenTree, WithoutTheAlarmDeviceTheBootClockStamps) {
    cv::unregisterFakeDevice("/dev/alarm");
    mRoot.remove("/dev/alarm");
    timespec before{}, after{};
    clock_gettime(CLOCK_BOOTTIME, &before);
    openDevice();
    const auto events = drain();
    clock_gettime(CLOCK_BOOTTIME, &after);
    ASSERT_EQ(1u, events.size());
    EXPECT_GE(events[0].timestamp, before.tv_sec * 1000000000LL + before.tv_nsec);
    EXPECT_LE(events[0].timestamp, after.tv_sec * 1000000000LL + after.tv_nsec);
}

} // namespace
} // namespace sensorstest
