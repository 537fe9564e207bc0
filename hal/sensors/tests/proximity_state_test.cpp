// The distance a proximity switch marks: handed out after what the device holds, read and
// stamped at that time, so that the sensor's events never go back in time and the last one
// carries the distance the device reports.
#include <errno.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cvtest/fake_alarm.h"
#include "sensors_fixture.h"

namespace sensorstest {
namespace {

using cvtest::FakeInputDevice;

constexpr int64_t kS = 1000000000;
constexpr int64_t kHandOut = -1; // in an expected trace: the alarm's last answer

// Stamp and distance of each proximity event.
using Trace = std::vector<std::pair<int64_t, float>>;

class ProximityState : public SensorsModule {
  protected:
    // Switches proximity off and on while the device reports raw 250: 1 cm is marked.
    void switchAt250() {
        ASSERT_EQ(0, activate(7, 0));
        input(kProximity).setAbs(ABS_DISTANCE, 250);
        ASSERT_EQ(0, activate(7, 1));
    }
    // The device reports `raw` from a sample stamped `sec` on.
    void sample(int32_t raw, int64_t sec) { sendSample(input(kProximity), raw, sec); }
    static void sendSample(FakeInputDevice& device, int32_t raw, int64_t sec) {
        device.send(FakeInputDevice::valueSample(EV_ABS, ABS_DISTANCE, raw, sec));
        device.setAbs(ABS_DISTANCE, raw);
    }
    // The events' stamps and distances; their stamps never go back.
    static Trace trace(const std::vector<sensors_event_t>& events) {
        Trace out;
        for (const sensors_event_t& event : events) {
            EXPECT_EQ(7, event.sensor);
            if (!out.empty()) {
                EXPECT_LE(out.back().first, event.timestamp);
            }
            out.emplace_back(event.timestamp, event.distance);
        }
        return out;
    }
    // `expected` with kHandOut replaced by the time the alarm last answered.
    Trace handedOut(Trace expected) const {
        for (auto& [stamp, distance] : expected) {
            if (stamp == kHandOut) stamp = mAlarm->lastAnswer();
        }
        return expected;
    }
};

TEST_F(ProximityState, TheLastEventAfterASwitchCarriesTheDistanceTheDeviceNowReports) {
    switchAt250();
    sample(10, 5);
    const Trace events = trace(drain());
    EXPECT_EQ(handedOut({{5 * kS, 6.0f}, {kHandOut, 6.0f}}), events);
}

TEST_F(ProximityState, AfterDroppedRecordsCarriesTheDistanceTheDeviceNowReports) {
    switchAt250();
    // The queue overflowed: the sample that went to raw 10 lost records and is never handed out.
    input(kProximity)
            .send({FakeInputDevice::record(EV_SYN, SYN_DROPPED, 0, 5),
                   FakeInputDevice::record(EV_ABS, ABS_DISTANCE, 10, 5),
                   FakeInputDevice::record(EV_SYN, SYN_REPORT, 0, 5)});
    input(kProximity).setAbs(ABS_DISTANCE, 10);
    const Trace events = trace(drain());
    EXPECT_EQ(handedOut({{kHandOut, 6.0f}}), events);
}

TEST_F(ProximityState, IsStampedWhenHandedOutNotWhenMarked) {
    mAlarm->setElapsedRealtime(100 * kS);
    switchAt250();
    mAlarm->advance(7 * kS); // time passes before the next pass
    EXPECT_EQ((Trace{{107 * kS, 1.0f}}), trace(drain()));
}

TEST_F(ProximityState, ACallWhoseCountIsUsedUpLeavesTheStateForTheNextCall) {
    switchAt250();
    sample(10, 5);
    sample(30, 6);
    sample(60, 7);
    // The ring holds two samples: the first call takes them, the device keeps the third.
    EXPECT_EQ((Trace{{5 * kS, 6.0f}, {6 * kS, 5.0f}}), trace(pollAtOnce(2)));
    const Trace second = trace(pollAtOnce(2));
    EXPECT_EQ(handedOut({{7 * kS, 4.0f}, {kHandOut, 4.0f}}), second);
    EXPECT_TRUE(drain().empty());
}

struct BrokenRead {
    const char* name;
    bool sampleFirst; // raw 10 at 5 s before the device breaks
    void (*breakDevice)(FakeInputDevice&);
    Trace expected;
};

void cutRecord(FakeInputDevice& device) {
    device.sendBytes(std::string(10, '\x01'));
}

// As evdev answers for a device that went away.
void hangUp(FakeInputDevice& device) {
    device.hangUp();
    device.failAbs(ABS_DISTANCE, ENODEV);
}

const BrokenRead kBrokenReads[] = {
        {"CutRecord", false, cutRecord, {{kHandOut, 1.0f}}},
        // The state carries the value read at the switch...
        {"HungUp", false, hangUp, {{kHandOut, 1.0f}}},
        // ...or the last sample handed out since.
        {"HungUpAfterASample", true, hangUp, {{5 * kS, 6.0f}, {kHandOut, 6.0f}}},
};

class ProximityStateBrokenRead : public ProximityState,
                                 public testing::WithParamInterface<BrokenRead> {};

TEST_P(ProximityStateBrokenRead, StillHandsOutTheState) {
    const BrokenRead& c = GetParam();
    switchAt250();
    if (c.sampleFirst) sample(10, 5);
    c.breakDevice(input(kProximity));
    const Trace events = trace(drain());
    EXPECT_EQ(handedOut(c.expected), events);
    EXPECT_TRUE(drain().empty());
}

INSTANTIATE_TEST_SUITE_P(Reads, ProximityStateBrokenRead, testing::ValuesIn(kBrokenReads),
                         [](const testing::TestParamInfo<BrokenRead>& info) {
                             return info.param.name;
                         });

// An alarm device whose first reading comes with a sample stamped `sec`/`usec`: a record that
// arrives while the state is being stamped.
class SampleAtReading : public cvtest::FakeAlarm {
  public:
    SampleAtReading(std::shared_ptr<FakeInputDevice> device, int64_t sec, int64_t usec)
        : mDevice(std::move(device)), mSec(sec), mUsec(usec) {}
    int ioctl(unsigned long request, void* arg) override {
        if (!mSent) {
            mSent = true;
            mDevice->send(FakeInputDevice::valueSample(EV_ABS, ABS_DISTANCE, 10, mSec, mUsec));
            mDevice->setAbs(ABS_DISTANCE, 10);
        }
        return FakeAlarm::ioctl(request, arg);
    }

  private:
    const std::shared_ptr<FakeInputDevice> mDevice;
    const int64_t mSec;
    const int64_t mUsec;
    bool mSent = false; // read by the polling thread only
};

struct LateSample {
    const char* name;
    int64_t sec;
    int64_t usec;
};

// The alarm's first reading answers kAlarmNs (4321.000000123 s), its next one a step later.
const LateSample kLateSamples[] = {
        {"StampedBeforeTheReading", 4320, 0},
        {"StampedAfterTheReading", 4321, 500},
};

class ProximityStateLateSample : public ProximityState,
                                 public testing::WithParamInterface<LateSample> {};

TEST_P(ProximityStateLateSample, GoesOutFirst) {
    const LateSample& c = GetParam();
    auto alarm = std::make_shared<SampleAtReading>(mInputs.at(kProximity), c.sec, c.usec);
    alarm->setElapsedRealtime(kAlarmNs);
    cv::registerFakeDevice("/dev/alarm", alarm);
    switchAt250();
    const Trace events = trace(drain());
    EXPECT_EQ((Trace{{c.sec * kS + c.usec * 1000, 6.0f}, {alarm->lastAnswer(), 6.0f}}), events);
}

INSTANTIATE_TEST_SUITE_P(Stamps, ProximityStateLateSample, testing::ValuesIn(kLateSamples),
                         [](const testing::TestParamInfo<LateSample>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace sensorstest
