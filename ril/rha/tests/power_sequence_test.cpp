// Power-up and power-down through the radio layer's wrappers, against the simulated modem.
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cvtest/simulated_modem.h"
#include "rha.h"
#include "rha_fixture.h"

namespace rha::test {
namespace {

using cvtest::ModemChange;
using cvtest::ModemScript;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Not;

// A script time of kNever means the event never happens.
constexpr int kNever = ModemScript::kNever;

class PowerSequence : public RhaTest {
  protected:
    void powerOn(const ModemScript& script) {
        mModem = std::make_unique<cvtest::SimulatedModem>(mRoot, script);
        // RHA_InitEx with no callback sets the status to "0". The traces are then cleared, so only
        // power-on traces remain.
        RHA_InitEx(nullptr);
        mLayer.clearTraces();
        mLayer.powerOn();
    }
    // The sleeps before the ignition pulse's 200 ms.
    size_t sleepsBeforeIgnition() const {
        const std::vector<unsigned> sleeps = mLayer.sleeps();
        // The index of the first 200 ms sleep equals the number of 10 ms pgood sleeps before it:
        // pgood at 290 ms gives 29.
        return std::find(sleeps.begin(), sleeps.end(), 200u) - sleeps.begin();
    }
    bool traced(const std::string& text) const {
        const std::vector<std::string> texts = info();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    std::unique_ptr<cvtest::SimulatedModem> mModem;
};

TEST_F(PowerSequence, FullCycleDrivesTheNodesInOrder) {
    powerOn(ModemScript{});
    // Both the status property and the command device show power.
    EXPECT_EQ(mRoot.property(kStatus), "1");
    EXPECT_EQ(RHA_IsRadioPwrOn(), 1);
    mLayer.powerOff();
    mModem->observe();
    EXPECT_EQ(mRoot.property(kStatus), "0");
    EXPECT_EQ(RHA_IsRadioPwrOn(), 0);

    // Written nodes are seen at the next sleep; several seen at once are listed batt, igt,
    // n_usbc_rst, usbphyclk_en, vusb_in.
    const std::vector<ModemChange> expected = {
            {0, "batt", "1"},
            {50, "pgood", "1"},
            {50, "igt", "0"},
            {250, "igt", "1"},
            {350, "pwr_ind", "0"},
            {350, "n_usbc_rst", "1"},
            {350, "usbphyclk_en", "0"},
            {352, "vusb_in", "1"},
            {3352, "command device", "present"},
            {3352, "n_usbc_rst", "0"},
            {3352, "usbphyclk_en", "1"},
            {3352, "vusb_in", "0"},
            {3352, "command device", "absent"},
            {3452, "pwr_ind", "1"},
            {3452, "batt", "0"},
            {3452, "pgood", "0"},
    };
    EXPECT_THAT(mModem->changes(), ElementsAreArray(expected));
    // The three 1 s rounds trace 1, 2 and 3 s. Power-off's pwr_ind poll takes 100 ms.
    EXPECT_THAT(info(),
                ElementsAre("RHA_RadioPwrOn", "Power cap fully charged in about 50 ms\n",
                            "Power Indicator went low in about 100 ms\n",
                            "waiting for /dev/ttyUSB2", "waitForModulePowerup: slept for 1 s",
                            "waitForModulePowerup: slept for 2 s",
                            "waitForModulePowerup: slept for 3 s",
                            "RHA_RadioPwrOn, powered:1, activation time 3352 ms",
                            "Power Indicator went high in about 100 ms\n", "RHA_RadioPwrOff"));
}

struct SupercapCase {
    int pgoodMs;
    // Also the index of the 200 ms pulse in the sleep list.
    size_t sleeps; // of 10 ms before the ignition pulse
    const char* trace;
};

class Supercap : public PowerSequence, public testing::WithParamInterface<SupercapCase> {};

TEST_P(Supercap, PollsPgoodAndIgnitesEitherWay) {
    ModemScript script;
    script.pgoodMs = GetParam().pgoodMs;
    powerOn(script);
    EXPECT_EQ(sleepsBeforeIgnition(), GetParam().sleeps);
    EXPECT_TRUE(traced(GetParam().trace)) << testing::PrintToString(info());
    const std::vector<ModemChange> changes = mModem->changes();
    // The clock moves only by sleeps, so igt drops after exactly those sleeps: 29 gives 290 ms.
    EXPECT_THAT(changes, Contains(ModemChange{10 * GetParam().sleeps, "igt", "0"}));
    // A supercap timeout does not stop power-up.
    EXPECT_EQ(mRoot.property(kStatus), "1");
}

// Boundaries of the 30-sleep limit: 300 ms is seen on the last read and succeeds, while 310 ms
// fails and traces the 300 ms limit.
INSTANTIATE_TEST_SUITE_P(
        Pgood, Supercap,
        testing::Values(SupercapCase{0, 0, "Power cap fully charged in about 0 ms\n"},
                        SupercapCase{290, 29, "Power cap fully charged in about 290 ms\n"},
                        SupercapCase{300, 30, "Power cap fully charged in about 300 ms\n"},
                        SupercapCase{310, 30, "Can't fully load the supercap within 300 ms!\n"},
                        SupercapCase{kNever, 30,
                                     "Can't fully load the supercap within 300 ms!\n"}));

TEST_F(PowerSequence, PowerIndicatorThatStaysHighIsWaitedForFiveSeconds) {
    ModemScript script;
    script.pwrIndLowMs = kNever;
    powerOn(script);
    const std::vector<unsigned> sleeps = mLayer.sleeps();
    const size_t ignition = sleepsBeforeIgnition();
    // After the 200 ms pulse come 500 sleeps of 10 ms, then the 2 ms USB settle.
    ASSERT_GT(sleeps.size(), ignition + 501);
    EXPECT_EQ(std::count(sleeps.begin() + ignition + 1, sleeps.begin() + ignition + 501, 10u), 500);
    EXPECT_EQ(sleeps[ignition + 501], 2u);
    EXPECT_TRUE(traced("Power Indicator did not go low in 5000 ms!\n"));
    EXPECT_EQ(mRoot.property(kStatus), "1") << "the sequence goes on";
}

TEST_F(PowerSequence, CommandDeviceThatNeverComesUpIsDiagnosed) {
    // 20000 bytes is more than the 16382 read, so the trace must be cut there.
    std::string dump(20000, 'p');
    dump.replace(0, 11, "CM_MODEM: 1");
    mRoot.write("/sys/kernel/debug/prcm", dump);
    ModemScript script;
    script.commandDeviceMs = kNever;
    powerOn(script);

    const std::vector<unsigned> sleeps = mLayer.sleeps();
    // With the default delay, eight 1 s rounds stay below the limit and nine reach it: 352 + 9000
    // = 9352 ms.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 1000u), 9);
    // trace_modem itself sleeps nothing, so the wait's sleep is last.
    EXPECT_EQ(sleeps.back(), 1000u);
    std::vector<std::string> expected = {"waiting for /dev/ttyUSB2"};
    for (int s = 1; s <= 9; ++s)
        expected.push_back("waitForModulePowerup: slept for " + std::to_string(s) + " s");
    expected.insert(expected.end(),
                    {"RHA_RadioPwrOn, powered:0, activation time 9352 ms", "trace_modem: pgood:1",
                     "trace_modem: pwr_ind:0", "trace_modem: usbphyclk_en:0",
                     "trace_modem: n_usbc_rst:1", "trace_modem: vusb_in:1",
                     "trace_modem: emerg_off:0", "trace_modem: igt:1", dump.substr(0, 16382)});
    const std::vector<std::string> texts = info();
    ASSERT_GE(texts.size(), expected.size());
    EXPECT_THAT(std::vector<std::string>(texts.end() - expected.size(), texts.end()),
                ElementsAreArray(expected));
    // On failure the status stays at the "0" set by RHA_InitEx.
    EXPECT_EQ(mRoot.property(kStatus), "0");
}

TEST_F(PowerSequence, MissingPrcmDumpIsTracedAndTheEmptyTextFollows) {
    ModemScript script;
    script.commandDeviceMs = kNever;
    powerOn(script);
    // A missing dump is traced as an open failure, and an empty line is traced in its place.
    EXPECT_THAT(errors(), ElementsAre("read_text_sysfs: can't open /sys/kernel/debug/prcm (No such "
                                      "file or directory)"));
    EXPECT_EQ(info().back(), "");
}

TEST_F(PowerSequence, PollingBelowOneCountsAsOneAndTheLimitIsComputedIn64Bits) {
    ModemScript script;
    script.commandDeviceMs = kNever;
    // Polling 0 is treated as 1 s. Delay 1500 gives a 3000 ms limit, reached after three rounds.
    mLayer.setPowerUpPolling(0);
    mLayer.setConfigureSdportDelay(1500);
    powerOn(script);
    const std::vector<unsigned> sleeps = mLayer.sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 1000u), 3);
    EXPECT_TRUE(traced("waitForModulePowerup: slept for 3 s"));

    // Polling -5 is treated as 1 s. Twice INT_MAX fits in 64 bits but would go negative as an int
    // and end the wait at once.
    mLayer.setPowerUpPolling(-5);
    mLayer.setConfigureSdportDelay(INT_MAX);
    mLayer.clearTraces();
    mLayer.clearSleeps();
    mModem.reset();
    powerOn(ModemScript{});
    EXPECT_TRUE(traced("RHA_RadioPwrOn, powered:1, activation time 3352 ms"))
            << testing::PrintToString(info());
}

// n_usbc_rst, usbphyclk_en and vusb_in all lead into one FIFO: their writes come back in the
// order they were made.
TEST_F(PowerSequence, UsbLinesAreSwitchedInOrder) {
    // pgood and pwr_ind are preset and the command device exists, so power-up does not wait for
    // any of them.
    mRoot.write(MODEM "pgood", "1");
    mRoot.write(MODEM "pwr_ind", "0");
    mRoot.write(cvtest::RadioLayer::kDefaultCommandPort, "");
    mRoot.makeFifo("/usb_lines");
    cvtest::FifoCapture lines(mRoot, "/usb_lines");
    // All three lines lead into one FIFO, so the bytes come back in write order.
    for (const char* node : {MODEM "n_usbc_rst", MODEM "usbphyclk_en", MODEM "vusb_in"})
        ASSERT_EQ(symlink(mRoot.path("/usb_lines").c_str(), mRoot.path(node).c_str()), 0);

    RHA_RadioPwrOn();
    EXPECT_EQ(lines.take(), "101") << "n_usbc_rst 1, usbphyclk_en 0, vusb_in 1";
    // pwr_ind high lets power-off's poll pass at once.
    mRoot.write(MODEM "pwr_ind", "1");
    RHA_RadioPwrOff();
    EXPECT_EQ(lines.take(), "010") << "vusb_in 0, usbphyclk_en 1, n_usbc_rst 0";
}

// Changes PowerUpPolling to 2 s after the first 3 s round of the wait for the command device.
class PollingChange : public cvtest::SleepListener {
  public:
    void beforeSleep() override {}
    void afterSleep() override {
        // Only the 3000 ms sleep of the wait triggers the change, because the node polls sleep 10
        // ms and the settle 2 ms.
        if (cvtest::RadioLayer::get().sleeps().back() == 3000u)
            cvtest::RadioLayer::get().setPowerUpPolling(2);
    }
};

TEST_F(PowerSequence, EachRoundSleepsPowerUpPollingAsReadThenAndCountsRoundsTimesIt) {
    mRoot.write(MODEM "pgood", "1");
    mRoot.write(MODEM "pwr_ind", "0");
    mLayer.setPowerUpPolling(3);
    PollingChange change;
    mLayer.setSleepListener(&change);
    RHA_RadioPwrOn();
    mLayer.setSleepListener(nullptr);
    // Polling is set back to 1 s for the tests that follow.
    mLayer.setPowerUpPolling(1);

    const std::vector<unsigned> sleeps = mLayer.sleeps();
    ASSERT_GE(sleeps.size(), 4u);
    // The wait ends by its time limit after one 3 s round and three 2 s rounds.
    EXPECT_THAT(std::vector<unsigned>(sleeps.end() - 4, sleeps.end()),
                ElementsAre(3000u, 2000u, 2000u, 2000u));
    std::vector<std::string> waits;
    for (const std::string& text : info()) {
        if (text.rfind("waitForModulePowerup", 0) == 0) waits.push_back(text);
    }
    // The totals use the current polling: 1×3, 2×2, 3×2, 4×2.
    EXPECT_THAT(waits, ElementsAre("waitForModulePowerup: slept for 3 s",
                                   "waitForModulePowerup: slept for 4 s",
                                   "waitForModulePowerup: slept for 6 s",
                                   "waitForModulePowerup: slept for 8 s"));
}

TEST_F(PowerSequence, PowerOnOfAModemThatIsOnPowersItOffFirst) {
    powerOn(ModemScript{});
    mLayer.clearTraces();
    mLayer.powerOn();
    const std::vector<std::string> texts = info();
    ASSERT_GE(texts.size(), 3u);
    // The layer powers the modem off before powering it on again, so RHA_RadioPwrOff follows the
    // pwr_ind poll's trace.
    EXPECT_EQ(texts[0], "RHA: RHA_RadioPwrOn() is called, but radio is already on");
    EXPECT_EQ(texts[2], "RHA_RadioPwrOff");
    // After the second power-up the status is "1" again.
    EXPECT_EQ(mRoot.property(kStatus), "1");
}

TEST_F(PowerSequence, PowerOffSwitchesVoicePathAndAntennaOffFirstAndOnlyOnce) {
    mRoot.makeFifo("/sys/devices/platform/hwactl/calling_flag");
    cvtest::FifoCapture calling(mRoot, "/sys/devices/platform/hwactl/calling_flag");
    mRoot.write("/sys/devices/platform/mira_gps/lna_en", "0");
    powerOn(ModemScript{});
    mLayer.setVoicePath(true);
    // Setting the voice path twice writes "1" only once.
    mLayer.setVoicePath(true);
    mLayer.setGpsAntenna(true);
    EXPECT_EQ(calling.take(), "1");
    mLayer.clearTraces();
    mLayer.powerOff();
    // The second powerOff finds everything off and switches nothing again.
    mLayer.powerOff();
    EXPECT_EQ(calling.take(), "0");
    // The GPS node ends at "0" after power-off.
    EXPECT_EQ(mRoot.read("/sys/devices/platform/mira_gps/lna_en"), "0");
    const std::vector<std::string> texts = info();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Called: RHA_DeactivateVoicePath()");
    EXPECT_EQ(texts[1], "Called: RHA_GpsAntennaPowerSupplyOff()");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Called: RHA_DeactivateVoicePath()"), 1);
}

TEST_F(PowerSequence, MissingNodesAndPropertyStoreDoNotStopPowerOff) {
    // A plain file at /data/property makes setting the status fail.
    mRoot.write("/data/property", "not a folder");
    RHA_RadioPwrOff();
    const std::vector<std::string> failures = errors();
    EXPECT_THAT(failures,
                Contains("write_sysfs: can't open " MODEM "batt (No such file or directory)"));
    const std::vector<unsigned> sleeps = mLayer.sleeps();
    // A missing pwr_ind reads 0, which never satisfies nonZero, so all 500 sleeps run.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 10u), 500);
    const std::vector<std::string> texts = info();
    // Node write failures go to errors(), which leaves three level-4 traces.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Power Indicator did not go high in 5000 ms!\n");
    // Only the prefix is checked; the errno text after it is not.
    EXPECT_THAT(texts[1], testing::StartsWith("error setting ril.rha.status to 0 due to "));
    EXPECT_EQ(texts[2], "RHA_RadioPwrOff");
}

} // namespace
} // namespace rha::test
