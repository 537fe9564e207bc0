/*
 * Tests the nine-axis build's magnetometer outputs, calibrated handle 1 and uncalibrated handle
 * 14, which share one hardware switch and one calibration step. SetUp puts a saved calibration
 * state in place before the module opens, so the calibrated field shows that state's offset. Each
 * test drives the module through activate(), setDelay(), poll() and close. It then checks what was
 * written to the sysfs attributes (captured by fifos), the log lines, the events, and whether the
 * state file was written again.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mag_state_vector.h"
#include "nine_axis_fixture.h"

namespace sensorstest {
namespace {

using cvtest::FakeInputDevice;
using testing::ElementsAre;
using namespace std::string_literals;

// The calibration works on microtesla: a looser tolerance.
constexpr float kTolerance = 1e-4f;
// A matrix file that the calibration library reads when it initialises; one test writes it partway
// through so that a second initialisation would show in the field.
constexpr char kMatrix[] = "/data/STSensorHAL/STMagCalibration_SIMatrix.dat";

// The calibration library starts from a saved state: offset (12.5, -7.25, 30) uT, accuracy 3.
class Magnetometer : public NineAxisModule {
  protected:
    void SetUp() override {
        // Written before the base SetUp opens the device, so the module finds the state from its
        // first use.
        mRoot.write(kMagState, sttest::savedStateFile());
        NineAxisModule::SetUp();
    }

    // Returns what the module wrote to this magnetometer attribute since the last take.
    std::string take(const std::string& attribute) { return NineAxisModule::take(kMag, attribute); }
    void send(int32_t x, int32_t y, int32_t z, int64_t sec, int64_t usec = 0) {
        input(kMag).send(FakeInputDevice::absSample(x, y, z, sec, usec));
    }
};

TEST_F(Magnetometer, FirstUserSetsTheInitialStateAndSwitchesOn) {
    ASSERT_EQ(0, activate(1, 1));
    // The first activation queries the three axes in this order.
    EXPECT_THAT(input(kMag).absQueries(), ElementsAre(ABS_X, ABS_Y, ABS_Z));
    // Each attribute write is compared byte for byte, trailing NUL bytes included.
    EXPECT_EQ("4\0\0\0\0\0"s, take("device/range"));
    EXPECT_EQ("1\0\0\0\0\0"s, take("device/enable_device"));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_INFO, kTag, "MagnSensor::Enable() Set enable to 1"));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, kTag,
                              "MagSensor::enable(1), handle: 1, what: 0, mEnabled: 1"));
    EXPECT_TRUE(drain().empty());
}

TEST_F(Magnetometer, BothOutputsComeFromOneCalibrationStep) {
    ASSERT_EQ(0, activate(1, 1));
    ASSERT_EQ(0, activate(14, 1));
    send(1000, 2000, 3000, 100, 250000);
    // Handle 1 comes first, then handle 14, both from the one sample.
    const auto events = drain();
    ASSERT_EQ(2u, events.size());

    const sensors_event_t& field = events[0];
    EXPECT_EQ(1, field.sensor);
    EXPECT_EQ(SENSOR_TYPE_MAGNETIC_FIELD, field.type);
    EXPECT_EQ(104, field.version);
    EXPECT_EQ(recordNs(100, 250000), field.timestamp);
    // The field (0.1, -0.2, -0.3) uT less the saved offset, at the saved accuracy.
    expectVector(field.magnetic.v, 0.1f - 12.5f, -0.2f + 7.25f, -0.3f - 30.0f, kTolerance);
    EXPECT_EQ(3, field.magnetic.status);

    const sensors_event_t& raw = events[1];
    EXPECT_EQ(14, raw.sensor);
    EXPECT_EQ(SENSOR_TYPE_MAGNETIC_FIELD_UNCALIBRATED, raw.type);
    EXPECT_EQ(recordNs(100, 250000), raw.timestamp);
    // The raw counts 1000, 2000, 3000 arrive as (0.1, -0.2, -0.3) uT, so y and z change sign.
    expectVector(raw.uncalibrated_magnetic.uncalib, 0.1f, -0.2f, -0.3f, kTolerance);
    expectVector(raw.uncalibrated_magnetic.bias, 12.5f, -7.25f, 30.0f, kTolerance);
}

TEST_F(Magnetometer, HardwarePeriodIsCappedAndBothOutputsPassEverySample) {
    ASSERT_EQ(0, activate(1, 1));
    ASSERT_EQ(0, activate(14, 1));
    ASSERT_EQ(0, setDelay(1, 100 * kMs));
    ASSERT_EQ(0, setDelay(14, 60 * kMs));
    // Periods of 100 and 60 ms leave a single write of 40 ms in the fifo, below both requests, yet
    // every one of the three samples still reaches both outputs.
    EXPECT_EQ("40\0\0\0\0\0\0"s, take("device/pollrate_ms"));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_INFO, kTag, "MagnSensor::Delay() Set delay to 40 [ms]"));
    for (int64_t sec = 1; sec <= 3; ++sec)
        send(1000, 2000, 3000, sec);
    std::vector<int> sensors;
    for (const sensors_event_t& event : drain())
        sensors.push_back(event.sensor);
    EXPECT_EQ((std::vector<int>{1, 14, 1, 14, 1, 14}), sensors);
    // Below 1 ms: ignored.
    EXPECT_EQ(0, setDelay(1, 999999));
    EXPECT_EQ("", take("device/pollrate_ms"));
}

TEST_F(Magnetometer, EnablingTheSecondOutputDoesNotInitialiseTheLibraryAgain) {
    ASSERT_EQ(0, activate(1, 1));
    // Read at initialisation only: a second initialisation would take this matrix.
    mRoot.write(kMatrix, "2 0 0\n0 2 0\n0 0 2\n");
    ASSERT_EQ(0, activate(14, 1));
    send(1000, 2000, 3000, 1);
    const auto events = drain();
    ASSERT_EQ(2u, events.size());
    expectVector(events[0].magnetic.v, 0.1f - 12.5f, -0.2f + 7.25f, -0.3f - 30.0f, kTolerance);
}

TEST_F(Magnetometer, ReleasingOneOutputSavesTheStateAndTheOtherGoesOn) {
    ASSERT_EQ(0, activate(1, 1));
    ASSERT_EQ(0, activate(14, 1));
    // Clears the activation writes so that the check after the release sees only what the release
    // wrote.
    takeAll();
    // Removed so that a file present after the release proves the release saved the state.
    mRoot.remove(kMagState);
    ASSERT_EQ(0, activate(14, 0));
    EXPECT_EQ(188u, mRoot.read(kMagState).size());
    // Handle 1 is still on, so releasing 14 does not touch the hardware switch.
    EXPECT_TRUE(takeAll().empty());
    send(1000, 2000, 3000, 5);
    const auto events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(1, events[0].sensor);
    EXPECT_EQ(recordNs(5, 0), events[0].timestamp);
}

TEST_F(Magnetometer, WithOneSlotLeftTheUncalibratedEventComesAtTheNextCall) {
    ASSERT_EQ(0, activate(1, 1));
    ASSERT_EQ(0, activate(14, 1));
    drain();
    send(1000, 2000, 3000, 9);
    sensors_event_t first;
    // A plain poll with room for one; the second output is still due from the same sample.
    ASSERT_EQ(1, poll(&first, 1));
    EXPECT_EQ(1, first.sensor);
    // Kept, not written past the array: the next call hands it out without new input.
    const auto rest = pollAtOnce(1);
    ASSERT_EQ(1u, rest.size());
    EXPECT_EQ(14, rest[0].sensor);
    EXPECT_EQ(recordNs(9, 0), rest[0].timestamp);
    expectVector(rest[0].uncalibrated_magnetic.uncalib, 0.1f, -0.2f, -0.3f, kTolerance);
    EXPECT_TRUE(drain().empty());
}

TEST_F(Magnetometer, AReleaseWithNothingOnWritesOffAgain) {
    ASSERT_EQ(0, activate(1, 1));
    ASSERT_EQ(0, activate(1, 0));
    EXPECT_EQ(
            "1\0\0\0\0\0"
            "0\0\0\0\0\0"s,
            take("device/enable_device"));
    // Releasing handle 14, which was never on, still writes off again and logs it.
    ASSERT_EQ(0, activate(14, 0));
    EXPECT_EQ("0\0\0\0\0\0"s, take("device/enable_device"));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, kTag,
                              "MagSensor::enable(0), handle: 14, what: 1, mEnabled: 0"));
}

TEST_F(Magnetometer, CloseSwitchesOffWithOnlyTheUncalibratedOutputOn) {
    ASSERT_EQ(0, activate(14, 1));
    takeAll();
    mRoot.remove(kMagState);
    // TearDown's later close does nothing, because closeDevice() clears the device pointer.
    closeDevice();
    EXPECT_EQ("0\0\0\0\0\0"s, take("device/enable_device"));
    EXPECT_EQ(188u, mRoot.read(kMagState).size());
}

// The calibration library's folder cannot be made: it stays uninitialised and still answers,
// from its initial state.
class MagnetometerWithoutStateFolder : public Magnetometer {
  protected:
    void SetUp() override {
        // A regular file stands where the folder should be made.
        mRoot.write(kStateDir, "not a folder");
        // Calls the grandparent's SetUp directly, so no saved state is written and the library
        // keeps its initial state.
        NineAxisModule::SetUp();
    }
};

TEST_F(MagnetometerWithoutStateFolder, TheFieldPassesUncorrected) {
    ASSERT_EQ(0, activate(1, 1));
    ASSERT_EQ(0, activate(14, 1));
    send(1000, 2000, 3000, 3);
    const auto events = drain();
    ASSERT_EQ(2u, events.size());
    expectVector(events[0].magnetic.v, 0.1f, -0.2f, -0.3f, kTolerance);
    // No offset is applied: the bias is zero and the field equals the raw value.
    expectVector(events[1].uncalibrated_magnetic.bias, 0, 0, 0, kTolerance);
    ASSERT_EQ(0, activate(14, 0));
    // Releasing an output saves no state over the file that is already there.
    EXPECT_EQ("not a folder", mRoot.read(kStateDir));
}

} // namespace
} // namespace sensorstest
