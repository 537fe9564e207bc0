// Evdev's overflow marker (SYN_DROPPED): every driver of both builds drops it and the rest of
// its sample, up to and including the next SYN_REPORT.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "nine_axis_fixture.h"
#include "sensors_fixture.h"

namespace sensorstest {
namespace {

using cvtest::FakeInputDevice;

// Builds evdev's overflow marker record, stamped `sec` seconds.
input_event dropped(int64_t sec = 0) {
    return FakeInputDevice::record(EV_SYN, SYN_DROPPED, 0, sec);
}

// Builds the record that ends a sample; the drivers drop everything up to and including it after a
// marker.
input_event report(int64_t sec = 0) {
    return FakeInputDevice::record(EV_SYN, SYN_REPORT, 0, sec);
}

struct OverflowCase {
    const char* name;
    const ModuleBuild* build;
    // Activated in order before the records are sent; the light and proximity cases switch nothing
    // on.
    std::vector<int> handles; // switched on first
    // The input device the records are sent to.
    int device;
    // A whole sample, the marker, the rest of a sample whose start was lost, a whole sample.
    std::vector<input_event> records;
    // Every event that comes out must belong to this handle.
    int sensor;
    // The motion-over-MSC and step detector stamps are the values carried by the samples
    // themselves (1 and 3); the other cases expect record times in ns.
    std::vector<int64_t> stamps; // of the events that come out
};

// In every case the middle, cut sample would stamp 2; the expected stamps skip it, so it must be
// dropped whole.
const OverflowCase kOverflowCases[] = {
        {"MotionOverMsc",
         &kReferenceBuild,
         {0},
         kAccel,
         join({FakeInputDevice::motionSample(1000, 2000, 3000, 0, 1),
               {dropped(), FakeInputDevice::record(EV_MSC, 2, 9000),
                FakeInputDevice::record(EV_MSC, 4, 0), FakeInputDevice::record(EV_MSC, 7, 2),
                report()},
               FakeInputDevice::motionSample(4000, 5000, 6000, 0, 3)}),
         0,
         {1, 3}},
        {"StepDetector",
         &kReferenceBuild,
         {20},
         kStepDetector,
         join({FakeInputDevice::valueSample(EV_MSC, 7, 1),
               {dropped(), FakeInputDevice::record(EV_MSC, 7, 2), report()},
               FakeInputDevice::valueSample(EV_MSC, 7, 3)}),
         20,
         {1, 3}},
        {"Light",
         &kReferenceBuild,
         {},
         kLight,
         join({FakeInputDevice::valueSample(EV_ABS, ABS_WHEEL, 100, 1),
               {dropped(1), FakeInputDevice::record(EV_ABS, ABS_WHEEL, 9, 2), report(2)},
               FakeInputDevice::valueSample(EV_ABS, ABS_WHEEL, 300, 3)}),
         4,
         {1000000000, 3000000000}},
        {"Proximity",
         &kReferenceBuild,
         {},
         kProximity,
         join({FakeInputDevice::valueSample(EV_ABS, ABS_DISTANCE, 10, 1),
               {dropped(1), FakeInputDevice::record(EV_ABS, ABS_DISTANCE, 240, 2), report(2)},
               FakeInputDevice::valueSample(EV_ABS, ABS_DISTANCE, 30, 3)}),
         7,
         {1000000000, 3000000000}},
        {"MotionOverAbs",
         &kNineAxisBuild,
         {0},
         kAcc,
         join({FakeInputDevice::absSample(1000, 2000, 3000, 1, 0),
               {dropped(1), FakeInputDevice::record(EV_ABS, ABS_Z, 9000, 2), report(2)},
               FakeInputDevice::absSample(4000, 5000, 6000, 3, 0)}),
         0,
         {1000000000, 3000000000}},
        {"Magnetometer",
         &kNineAxisBuild,
         {1},
         kMag,
         join({FakeInputDevice::absSample(1000, 2000, 3000, 1, 0),
               {dropped(1), FakeInputDevice::record(EV_ABS, ABS_Z, 9000, 2), report(2)},
               FakeInputDevice::absSample(4000, 5000, 6000, 3, 0)}),
         1,
         {1000000000, 3000000000}},
};

// Parameterised over kOverflowCases, one instance per case and its build.
class OverflowMarker : public BuildTest<OverflowCase> {};

TEST_P(OverflowMarker, DropsTheSampleItCut) {
    const OverflowCase& c = GetParam();
    for (int handle : c.handles)
        ASSERT_EQ(0, activate(handle, 1));
    // Discards what the activations produced, so only the sent records are judged.
    drain();
    input(c.device).send(c.records);
    std::vector<int64_t> stamps;
    for (const sensors_event_t& event : drain()) {
        EXPECT_EQ(c.sensor, event.sensor);
        stamps.push_back(event.timestamp);
    }
    EXPECT_EQ(c.stamps, stamps);
}

// Names each instance with buildCaseName, so a failure shows its build and case.
INSTANTIATE_TEST_SUITE_P(Builds, OverflowMarker, testing::ValuesIn(kOverflowCases),
                         buildCaseName<OverflowCase>);

} // namespace
} // namespace sensorstest
