/*
 * Tests of the reference build's module record, device record, sensor table and poll loop, run
 * through the SensorsModule fixture, which loads the module, opens the device and feeds fake input
 * devices. Each test drives the device through the fixture's wrappers and checks return codes,
 * events, captured log lines and the bytes written to control attributes. drain() queues a flush
 * marker and polls until it returns, so it yields only the events already pending. takeAll()
 * empties what was written since its last call, so tests call it just before the step they check.
 */
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cvtest/child.h"
#include "cvtest/hw_modules.h"
#include "cvtest/symbols.h"
#include "sensors_fixture.h"

namespace sensorstest {
namespace {

using cvtest::FakeInputDevice;
using testing::ElementsAre;
using testing::Pair;
using testing::UnorderedElementsAre;

// One expected row of the sensor table: the sensor_t fields the test compares, in initializer
// order.
struct ListRow {
    const char* name;
    const char* vendor;
    int handle;
    int type;
    float maxRange;
    float resolution;
    float power;
    int32_t minDelay;
};

// Handles are not contiguous (0, 3, 12, 8, ...), so each row's handle is checked rather than
// derived from its index.
TEST_F(SensorsModule, ListsElevenSensorsAsTabled) {
    const ListRow expected[] = {
            {"LSM6DS3 3-axis Accelerometer Sensor", "STMicroelectronics", 0, 1, 78.4532f, 0, 0.6f,
             5000},
            {"LSM6DS3 3-axis Gyroscope sensor", "STMicroelectronics", 3, 4, 34.906586f, 0, 4.0f,
             5000},
            {"LSM6DS3 3-axis Gyroscope sensor", "STMicroelectronics", 12, 16, 34.906586f, 0, 4.6f,
             5000},
            {"iNemoEngine Gravity sensor", "STMicroelectronics", 8, 9, 9.80665f, 0, 4.6f, 10000},
            {"iNemoEngine Linear Acceleration sensor", "STMicroelectronics", 9, 10, 68.64655f, 0,
             4.6f, 10000},
            {"iNemoEngine Game Rotation sensor", "STMicroelectronics", 11, 15, 34.906586f, 0, 4.6f,
             10000},
            {"LSM6DS3 Step Counter sensor", "STMicroelectronics", 19, 19, 65535, 1, 0.6f, 0},
            {"LSM6DS3 Step Detector Sensor", "STMicroelectronics", 20, 18, 1, 1, 0.6f, 0},
            {"LSM6DS3 Significant Motion Sensor", "STMicroelectronics", 21, 17, 1, 1, 0.6f, 0},
            {"NOA3301 Light sensor", "ON Semiconductor", 4, 5, 27000, 1, 0.75f, 0},
            {"NOA3301 Proximity sensor", "ON Semiconductor", 7, 8, 5, 5, 0.75f, 0},
    };
    const sensor_t* list = nullptr;
    // A count other than 11 stops the test before the loop reads past the module's array.
    ASSERT_EQ(11, mModule->get_sensors_list(mModule, &list));
    for (size_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        const sensor_t& row = list[i];
        EXPECT_STREQ(expected[i].name, row.name);
        EXPECT_STREQ(expected[i].vendor, row.vendor);
        EXPECT_EQ(1, row.version);
        EXPECT_EQ(expected[i].handle, row.handle);
        EXPECT_EQ(expected[i].type, row.type);
        EXPECT_EQ(expected[i].maxRange, row.maxRange);
        EXPECT_EQ(expected[i].resolution, row.resolution);
        EXPECT_EQ(expected[i].power, row.power);
        EXPECT_EQ(expected[i].minDelay, row.minDelay);
        // Every row reports no FIFO slots, reserved or maximum.
        EXPECT_EQ(0u, row.fifoReservedEventCount);
        EXPECT_EQ(0u, row.fifoMaxEventCount);
        for (void* reserved : row.reserved)
            EXPECT_EQ(nullptr, reserved);
    }
}

TEST_F(SensorsModule, RecordsAreTheModulesAndTheDevicesOwn) {
    const hw_module_t& common = mModule->common;
    EXPECT_EQ(0x48574D54u, common.tag);
    EXPECT_EQ(1, common.module_api_version);
    EXPECT_EQ(0, common.hal_api_version);
    EXPECT_STREQ("sensors", common.id);
    EXPECT_STREQ("STMicroelectronics Sensor module", common.name);
    EXPECT_NE(nullptr, common.author);

    // The device record must carry its own tag and version and point back at the very module
    // record it was opened from.
    EXPECT_EQ(0x48574454u, mDevice->common.tag);
    EXPECT_EQ(0x01010001u, mDevice->common.version);
    EXPECT_EQ(&mModule->common, mDevice->common.module);
    // Reserved words and procedure slots must all be zero, while close, batch and flush must be
    // set, since the fixture calls batch and flush directly.
    for (uintptr_t word : mDevice->common.reserved)
        EXPECT_EQ(0u, word);
    for (auto* proc : mDevice->reserved_procs)
        EXPECT_EQ(nullptr, proc);
    EXPECT_NE(nullptr, mDevice->common.close);
    EXPECT_NE(nullptr, mDevice->batch);
    EXPECT_NE(nullptr, mDevice->flush);
}

// Examines the staged library without loading it: its only export is HMI as a data symbol, and
// readelf -d must list both engine libraries as needed entries, which it prints in brackets.
TEST(SensorsModuleFile, ExportsOnlyItsRecordAndNeedsTheTwoStLibraries) {
    EXPECT_THAT(cvtest::moduleExports("sensors.LSM6DS3.vega.so"), ElementsAre(Pair("HMI", 'D')));
    const cvtest::ChildResult readelf =
            cvtest::runHostProgram({"/usr/bin/readelf", "-d",
                                    cvtest::stagedPath("system/lib/hw/sensors.LSM6DS3.vega.so")});
    ASSERT_EQ(0, readelf.exitCode) << readelf.err;
    EXPECT_THAT(readelf.out, testing::HasSubstr("[libiNemoEngine.so]"));
    EXPECT_THAT(readelf.out, testing::HasSubstr("[libiNemoEngine_gbias.so]"));
}

TEST_F(SensorsModule, OpenSwitchesTheChipOnAndQueuesTheCurrentDistance) {
    using namespace std::string_literals;
    // Opening writes "1" plus a NUL to the chip's state and statelight attributes and nothing
    // else.
    EXPECT_THAT(mOpenWrites, ElementsAre(Pair(std::string(kChipDir) + "state", "1\0"s),
                                         Pair(std::string(kChipDir) + "statelight", "1\0"s)));
    // Open also queues one proximity event for handle 7 with distance 5, stamped with the fake
    // alarm's time kAlarmNs; its version field holds the event size.
    ASSERT_EQ(1u, mOpenEvents.size());
    const sensors_event_t& event = mOpenEvents[0];
    EXPECT_EQ(7, event.sensor);
    EXPECT_EQ(SENSOR_TYPE_PROXIMITY, event.type);
    EXPECT_EQ(static_cast<int32_t>(sizeof(sensors_event_t)), event.version);
    EXPECT_EQ(5.0f, event.distance);
    EXPECT_EQ(kAlarmNs, event.timestamp);
    // Every input device is opened without blocking, closed on exec and never made the
    // controlling terminal.
    for (const auto& [device, fake] : mInputs) {
        for (int flags : fake->openFlags())
            EXPECT_EQ(O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, flags) << device;
    }
}

TEST_F(SensorsModule, UnknownHandlesAreRefusedWithBothLines) {
    // Every handle missing from the table, including a negative one, gets -22 (-EINVAL) from
    // activate and setDelay with their error lines, while batch still answers 0; no call may write
    // an attribute.
    for (int handle : {1, 2, 10, 22, -1}) {
        SCOPED_TRACE(handle);
        // Cleared per handle so one handle's lines cannot satisfy the next handle's checks.
        mLog.clear();
        EXPECT_EQ(-22, activate(handle, 1));
        EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag, "RemoveME RETURN EINVAL!"));
        EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag,
                                  "activate index < 0 " + std::to_string(handle)));
        EXPECT_EQ(-22, setDelay(handle, 20000000));
        EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag,
                                  "setDelay index < 0 " + std::to_string(handle)));
        EXPECT_EQ(0, mDevice->batch(mDevice, handle, 0, 20000000, 0));
    }
    EXPECT_TRUE(takeAll().empty());
}

// The debug lines name the driver and number each handle is routed to, then the success line.
TEST_F(SensorsModule, RoutedHandlesLogTheirDriver) {
    EXPECT_EQ(0, activate(12, 1));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, kTag,
                              "RemoveME case SENSORS_UNCALIB_GYROSCOPE_HANDLE gyro 0"));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, kTag, "activate OK for 12 enable 1"));
    EXPECT_EQ(0, setDelay(11, 20000000));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, kTag,
                              "RemoveME case SENSORS_GAME_ROTATION_HANDLE inemo 2"));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, kTag, "RemoveME setDelay OK for 11"));
}

// Handle 5 is not in the table, yet its flush still queues an event. The array is filled with 0xAA
// and compared whole against an all-zero event with only version, what and sensor set, so every
// byte the module leaves unwritten, padding included, fails the check.
TEST_F(SensorsModule, FlushQueuesOneMetaDataEventForAnyHandle) {
    ASSERT_EQ(0, flush(5));
    sensors_event_t events[4];
    memset(events, 0xAA, sizeof(events));
    ASSERT_EQ(1, poll(events, 4));
    sensors_event_t expected;
    memset(&expected, 0, sizeof(expected));
    expected.version = 2;
    expected.meta_data.what = 1;
    expected.meta_data.sensor = 5;
    EXPECT_EQ(0, memcmp(&expected, &events[0], sizeof(expected)));
}

// A count of zero or below returns 0 at once instead of waiting for input.
TEST_F(SensorsModule, CountZeroReturnsWithoutPolling) {
    sensors_event_t event;
    EXPECT_EQ(0, poll(&event, 0));
    EXPECT_EQ(0, poll(&event, -3));
}

// With room for one event the accelerometer sample fills the call; the flush marker queued after
// it comes in the next call.
TEST_F(SensorsModule, AFullArrayLeavesTheFlushEventForTheNextCall) {
    ASSERT_EQ(0, activate(0, 1));
    input(kAccel).send(FakeInputDevice::motionSample(0, 0, 1000000, 0, 1));
    ASSERT_EQ(0, flush(5));
    sensors_event_t event;
    ASSERT_EQ(1, poll(&event, 1));
    EXPECT_EQ(0, event.sensor);
    ASSERT_EQ(1, poll(&event, 1));
    EXPECT_EQ(SENSOR_TYPE_META_DATA, event.type);
    EXPECT_EQ(5, event.meta_data.sensor);
}

TEST_F(SensorsModule, ACutRecordGivesNothingAndTheOtherDevicesGoOn) {
    ASSERT_EQ(0, activate(0, 1));
    ASSERT_EQ(0, activate(20, 1));
    // Ten bytes are less than one input_event record: they yield no event and must not hold back
    // the step detector's event on handle 20.
    input(kAccel).sendBytes(std::string(10, '\x01'));
    input(kStepDetector).send(FakeInputDevice::valueSample(EV_MSC, 7, 9));
    std::vector<sensors_event_t> events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(20, events[0].sensor);

    // Whole records are read again afterwards.
    input(kAccel).send(FakeInputDevice::motionSample(0, 0, 1000000, 0, 2));
    // Exactly one accelerometer event follows, so the stray bytes did not leave later records
    // misread.
    events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(0, events[0].sensor);
}

// CPU time the calling thread has used, in ns.
int64_t threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds are widened to 64 bits before multiplying so the sum cannot overflow.
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// After the accelerometer hangs up, drain() finds nothing, and a later poll must block rather than
// spin on the dead descriptor. The poller measures only its own CPU time; a step detector event
// releases it after 300 ms, and under 100 ms of CPU shows it slept.
TEST_F(SensorsModule, AHungUpDeviceLeavesThePollSetAndTheLoopBlocks) {
    ASSERT_EQ(0, activate(0, 1));
    ASSERT_EQ(0, activate(20, 1));
    input(kAccel).hangUp();
    EXPECT_TRUE(drain().empty());

    // Both start at -1, so a poll that returns no event leaves sensor at -1 and fails the check.
    std::atomic<int64_t> cpuNs{-1};
    std::atomic<int> sensor{-1};
    std::thread poller([&] {
        const int64_t start = threadCpuNs();
        sensors_event_t event;
        if (poll(&event, 1) == 1) sensor = event.sensor;
        cpuNs = threadCpuNs() - start;
    });
    // The loop waits for input: a spinning loop would burn this whole time.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    input(kStepDetector).send(FakeInputDevice::valueSample(EV_MSC, 7, 9));
    poller.join();
    EXPECT_EQ(20, sensor.load());
    EXPECT_LT(cpuNs.load(), 100000000);
}

// A second thread switches handles 0, 3 and 8 on and off and changes periods up to 200 times while
// this thread feeds and drains. It ends with the accelerometer on, so a sample stamped 6 must
// afterwards come through as a handle 0 event.
TEST_F(SensorsModule, RequestsFromAnotherThreadWhilePolling) {
    std::atomic<bool> stop{false};
    std::thread requests([&] {
        for (int i = 0; i < 200 && !stop; ++i) {
            activate(i % 2 ? 3 : 0, 1);
            setDelay(0, (10 + i % 5) * 1000000);
            activate(8, i % 2);
            activate(i % 2 ? 3 : 0, 0);
        }
        activate(0, 1);
        // Set only after the final activate, so the loop below stops once the accelerometer is
        // left on.
        stop = true;
    });
    while (!stop) {
        input(kAccel).send(FakeInputDevice::motionSample(1000, 2000, 3000, 0, 5));
        input(kGyro).send(FakeInputDevice::motionSample(1000, 2000, 3000, 0, 5));
        drain();
    }
    requests.join();
    input(kAccel).send(FakeInputDevice::motionSample(0, 0, 1000000, 0, 6));
    bool accelSeen = false;
    for (const sensors_event_t& event : drain())
        accelSeen |= event.sensor == 0 && event.timestamp == 6;
    EXPECT_TRUE(accelSeen);
}

// Closing writes the six-byte off text to each enable attribute switched on and "0" plus NUL to
// both chip attributes; the takeAll() before it drops the activation writes.
TEST_F(SensorsModule, CloseSwitchesOffWhatWasOn) {
    using namespace std::string_literals;
    ASSERT_EQ(0, activate(0, 1));
    ASSERT_EQ(0, activate(19, 1));
    takeAll();
    closeDevice();
    EXPECT_THAT(takeAll(),
                UnorderedElementsAre(
                        Pair(attributePath(input(kAccel), "accel/enable"), "0\0\0\0\0\0"s),
                        Pair(attributePath(input(kStepCounter), "step_c/enable"), "0\0\0\0\0\0"s),
                        Pair(std::string(kChipDir) + "state", "0\0"s),
                        Pair(std::string(kChipDir) + "statelight", "0\0"s)));
}

} // namespace
} // namespace sensorstest
