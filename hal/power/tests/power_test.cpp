/*
 * Loads the power module through hw_get_module from a staged device tree in which each node the
 * module writes is a FIFO with a capture, then checks what lands on each node and what is logged.
 * The fixture maps each node path to its capture; takeAll drains every capture and keeps only the
 * nonempty ones, so a test compares the exact set of nodes written since its last drain. Most
 * tests call init first and then drain its writes, because every hint and setInteractive is
 * ignored until an init has parsed a list. The parameterised suites cover the frequency choice for
 * several lists and the ways init can fail.
 */
#include <errno.h>

#include <map>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cvtest/device_root.h"
#include "cvtest/hw_modules.h"
#include "cvtest/log_capture.h"
#include "hardware/power.h"

namespace {

// The tag the module's log lines carry; the log checks match on it.
constexpr char kTag[] = "VEGA PowerHAL";
// The list is a plain file written by init() rather than a FIFO, so the module can read it, and
// tests can remove it or replace it with a directory.
constexpr char kList[] = "/sys/devices/system/cpu/cpu0/cpufreq/scaling_available_frequencies";
constexpr char kMaxFreq[] = "/sys/devices/system/cpu/cpu0/cpufreq/scaling_max_freq";
constexpr char kTimerRate[] = "/sys/devices/system/cpu/cpufreq/interactive/timer_rate";
constexpr char kMinSampleTime[] = "/sys/devices/system/cpu/cpufreq/interactive/min_sample_time";
constexpr char kHispeed[] = "/sys/devices/system/cpu/cpufreq/interactive/hispeed_freq";
constexpr char kGoHispeedLoad[] = "/sys/devices/system/cpu/cpufreq/interactive/go_hispeed_load";
constexpr char kAboveHispeedDelay[] =
        "/sys/devices/system/cpu/cpufreq/interactive/above_hispeed_delay";
constexpr char kBoostPulse[] = "/sys/devices/system/cpu/cpufreq/interactive/boostpulse";
constexpr char kBoost[] = "/sys/devices/system/cpu/cpufreq/interactive/boost";
const char* const kIdle[] = {
        "/sys/module/cpuidle44xx/parameters/disallow_smp_idle",
        "/sys/module/cpuidle44xx/parameters/keep_core_on",
        "/sys/module/cpuidle44xx/parameters/keep_mpu_on",
        "/sys/module/cpuidle44xx/parameters/skip_off",
};
// Parses to high 1008000 (the last entry) and low 600000 (the second).
constexpr char kFourFrequencies[] = "300000 600000 800000 1008000\n";

// A device tree with every node of the module as a FIFO, and the staged module.
class PowerModule : public testing::Test {
  protected:
    // The staged modules are linked and the board property is set before hw_get_module, so the
    // lookup finds the vega build; every written node gets its FIFO before the module opens
    // anything.
    void SetUp() override {
        cvtest::linkStagedModules(mRoot);
        mRoot.setProperty("ro.product.board", "vega");
        for (const char* node :
             {kMaxFreq, kTimerRate, kMinSampleTime, kHispeed, kGoHispeedLoad, kAboveHispeedDelay,
              kBoostPulse, kBoost, kIdle[0], kIdle[1], kIdle[2], kIdle[3]})
            fifo(node);
        const hw_module_t* module = nullptr;
        ASSERT_EQ(0, hw_get_module(POWER_HARDWARE_MODULE_ID, &module));
        mModule = reinterpret_cast<power_module_t*>(const_cast<hw_module_t*>(module));
    }

    void fifo(const char* node) {
        mRoot.makeFifo(node);
        // One capture per node; making the FIFO again, as a test does after removing a node,
        // replaces the old capture in the map.
        mFifos[node] = std::make_unique<cvtest::FifoCapture>(mRoot, node);
    }
    std::string take(const char* node) { return mFifos.at(node)->take(); }
    // Everything written to any node since the last call, by node.
    std::map<std::string, std::string> takeAll() {
        std::map<std::string, std::string> written;
        for (auto& [node, capture] : mFifos) {
            std::string data = capture->take();
            if (!data.empty()) written[node] = data;
        }
        return written;
    }
    // Rewrites the list file on each call, so a second init reads the new list.
    void init(const char* list) {
        mRoot.write(kList, list);
        mModule->init(mModule);
    }
    void hint(power_hint_t hint, const char* data) {
        mModule->powerHint(mModule, hint, const_cast<char*>(data));
    }
    // The exact text a failed open logs for a removed node, trailing newline included.
    std::string openError(const char* node) {
        return std::string("Error opening ") + node + ": No such file or directory\n";
    }

    cvtest::DeviceRoot mRoot;
    cvtest::LogCapture mLog;
    std::map<std::string, std::unique_ptr<cvtest::FifoCapture>> mFifos;
    power_module_t* mModule = nullptr;
};

// Checks the record's fields, and that the shared object exports only HMI, as an initialised data
// symbol ('D').
TEST_F(PowerModule, RecordAndExports) {
    const hw_module_t& common = mModule->common;
    EXPECT_EQ(HARDWARE_MODULE_TAG, common.tag);
    EXPECT_EQ(0x0002, common.module_api_version);
    EXPECT_EQ(0x0100, common.hal_api_version);
    EXPECT_STREQ("power", common.id);
    EXPECT_STREQ("VEGA Power HAL", common.name);
    ASSERT_NE(nullptr, common.methods);
    EXPECT_EQ(nullptr, common.methods->open);

    std::map<std::string, char> exported = cvtest::moduleExports("power.vega.so");
    EXPECT_THAT(exported, testing::ElementsAre(testing::Pair("HMI", 'D')));
}

struct TableCase {
    const char* name;
    const char* list;
    const char* high;
    const char* low;
};

class PowerFrequencies : public PowerModule, public testing::WithParamInterface<TableCase> {};

// The five governor writes come from a single init, and nothing else is written; setInteractive
// then writes the high and then the low frequency.
TEST_P(PowerFrequencies, InitSetsTheGovernorAndInteractiveSwitchesTheMaximum) {
    const TableCase& c = GetParam();
    init(c.list);
    const std::map<std::string, std::string> expected = {
            {kTimerRate, "20000"},  {kMinSampleTime, "60000"},      {kHispeed, c.low},
            {kGoHispeedLoad, "50"}, {kAboveHispeedDelay, "100000"},
    };
    EXPECT_EQ(expected, takeAll());
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_INFO, kTag, "Initialized successfully"));

    mModule->setInteractive(mModule, 1);
    EXPECT_EQ(c.high, take(kMaxFreq));
    mModule->setInteractive(mModule, 0);
    EXPECT_EQ(c.low, take(kMaxFreq));
}

// Twelve shows the cap of 10 tokens: high is the tenth entry, "10", and low is the second, "2".
// MixedBlanks shows that low is the second entry even when only two are listed, so high and low
// are both 800000.
INSTANTIATE_TEST_SUITE_P(
        Lists, PowerFrequencies,
        testing::Values(TableCase{"Four", kFourFrequencies, "1008000", "600000"},
                        TableCase{"One", "600000\n", "600000", "600000"},
                        TableCase{"Twelve", "1 2 3 4 5 6 7 8 9 10 11 12\n", "10", "2"},
                        TableCase{"MixedBlanks", "\r\n\t300000\t\t800000\r\n", "800000", "800000"}),
        [](const testing::TestParamInfo<TableCase>& info) { return info.param.name; });

TEST_F(PowerModule, InitAgainReadsTheListAfresh) {
    init(kFourFrequencies);
    init("200000 400000\n");
    // The FIFO holds both inits' hispeed writes back to back: the old low 600000, then the new
    // one, 400000, which is the second entry of the two-entry list.
    EXPECT_EQ("600000400000", take(kHispeed));
    mModule->setInteractive(mModule, 1);
    // 400000 is also the last entry, so it is the new high.
    EXPECT_EQ("400000", take(kMaxFreq));

    // A list that cannot be read keeps the module as it was.
    mRoot.remove(kList);
    // The missing list makes init return before parsing, so the table and the initialised state
    // both stay as they were.
    mModule->init(mModule);
    mModule->setInteractive(mModule, 1);
    EXPECT_EQ("400000", take(kMaxFreq));
}

TEST_F(PowerModule, SystemBoostLevels) {
    init(kFourFrequencies);
    // Drains init's writes and its log line so that only the hint's effects are compared.
    takeAll();
    mLog.clear();
    struct Level {
        const char* data;
        const char* hispeed;
        const char* idle;
    };
    // "2" then "0" as the updater and the GPS glue send them; "1" for scanning; any other
    // character counts as "0" but is passed on to the boost node.
    for (const Level& level : {Level{"2", "1008000", "1"}, Level{"0", "600000", "0"},
                               Level{"1", "1008000", "0"}, Level{"7", "600000", "0"}}) {
        SCOPED_TRACE(level.data);
        // Each level writes hispeed, all four idle parameters and the boost node, so takeAll must
        // show exactly these six nodes.
        hint(POWER_HINT_VIDEO_DECODE, level.data);
        std::map<std::string, std::string> expected = {{kHispeed, level.hispeed},
                                                       {kBoost, level.data}};
        for (const char* node : kIdle)
            expected[node] = level.idle;
        EXPECT_EQ(expected, takeAll());
    }
    EXPECT_TRUE(mLog.lines().empty());
}

TEST_F(PowerModule, OtherHintsAreIgnoredOnceInitialised) {
    init(kFourFrequencies);
    takeAll();
    mLog.clear();
    // Hints other than interaction (2) and video decode (4), sent with data that would boost.
    for (int h : {0, 1, 3, 5, 6, 0x14})
        hint(static_cast<power_hint_t>(h), "2");
    EXPECT_TRUE(takeAll().empty());
    EXPECT_TRUE(mLog.lines().empty());
}

TEST_F(PowerModule, NullBoostIsWarnedAndTheBoostNodeStaysOpen) {
    init(kFourFrequencies);
    takeAll();
    // The null data is refused after the boost node has been opened, so nothing is written.
    hint(POWER_HINT_VIDEO_DECODE, nullptr);
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_WARN, kTag,
                              "Ignoring HINT_VIDEO_DECODE, NULL desired state"));
    EXPECT_TRUE(takeAll().empty());

    // The node was opened by the ignored hint and is kept: the next level still reaches it.
    mRoot.remove(kBoost);
    hint(POWER_HINT_VIDEO_DECODE, "1");
    EXPECT_EQ("1", take(kBoost));
    EXPECT_EQ(0, mLog.count(openError(kBoost)));
}

TEST_F(PowerModule, BoostPulseIsKeptOpen) {
    init(kFourFrequencies);
    takeAll();
    hint(POWER_HINT_INTERACTION, nullptr);
    EXPECT_EQ("1", take(kBoostPulse));
    // After the removal, the pulse still reaches the FIFO through the descriptor kept since the
    // first pulse.
    mRoot.remove(kBoostPulse);
    hint(POWER_HINT_INTERACTION, nullptr);
    EXPECT_EQ("1", take(kBoostPulse));
    EXPECT_TRUE(takeAll().empty());
}

TEST_F(PowerModule, MissingBoostPulseIsLoggedOnceAndRetried) {
    mRoot.remove(kBoostPulse);
    init(kFourFrequencies);
    // Both pulses try to open the missing node, but only the first one logs.
    hint(POWER_HINT_INTERACTION, nullptr);
    hint(POWER_HINT_INTERACTION, nullptr);
    EXPECT_EQ(1, mLog.count(openError(kBoostPulse)));
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag, openError(kBoostPulse)));

    // Recreating the node lets the next pulse's repeated open succeed.
    fifo(kBoostPulse);
    hint(POWER_HINT_INTERACTION, nullptr);
    EXPECT_EQ("1", take(kBoostPulse));
}

TEST_F(PowerModule, MissingBoostNodeEndsEveryHintAndIsLoggedEachTime) {
    mRoot.remove(kBoost);
    init(kFourFrequencies);
    takeAll();
    // Each hint tries the open again and logs again, returning before hispeed or the idle
    // parameters are written.
    hint(POWER_HINT_VIDEO_DECODE, "2");
    hint(POWER_HINT_VIDEO_DECODE, "2");
    EXPECT_EQ(2, mLog.count(openError(kBoost)));
    EXPECT_TRUE(takeAll().empty());
}

TEST_F(PowerModule, FailedNodesAreLoggedAndTheOtherWritesStillHappen) {
    init(kFourFrequencies);
    takeAll();
    // One idle node is missing and another is linked to /dev/full, whose writes fail with ENOSPC;
    // the other two idle nodes, hispeed and boost are still written.
    mRoot.remove(kIdle[1]);
    mRoot.linkToDevFull(kIdle[2]);
    hint(POWER_HINT_VIDEO_DECODE, "2");
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_ERROR, kTag, openError(kIdle[1])));
    EXPECT_TRUE(mLog.contains(
            ANDROID_LOG_ERROR, kTag,
            std::string("Error writing to ") + kIdle[2] + ": No space left on device\n"));
    const std::map<std::string, std::string> expected = {
            {kHispeed, "1008000"}, {kIdle[0], "1"}, {kIdle[3], "1"}, {kBoost, "2"}};
    EXPECT_EQ(expected, takeAll());
}

// Without a successful init every hint and setInteractive is ignored, without a log line.
struct UninitialisedCase {
    const char* name;
    bool callInit;
    // kNoList leaves the list file absent, kDirectory puts a directory in its place, and kText
    // writes the given text.
    enum { kNoList, kDirectory, kText } list;
    const char* text;
    const char* log; // what the failed init logs, or nullptr
};

class PowerUninitialised : public PowerModule,
                           public testing::WithParamInterface<UninitialisedCase> {};

// Sets up the list, calls init when asked, checks init's log, then sends hints 1 to 5 and
// setInteractive and expects no write and no log line.
TEST_P(PowerUninitialised, IgnoresEverything) {
    const UninitialisedCase& c = GetParam();
    if (c.list == UninitialisedCase::kDirectory) mRoot.makeDir(kList);
    if (c.list == UninitialisedCase::kText) mRoot.write(kList, c.text);
    if (c.callInit) mModule->init(mModule);
    if (c.log == nullptr) {
        EXPECT_TRUE(mLog.lines().empty());
    } else {
        EXPECT_THAT(mLog.lines(), testing::ElementsAre(cvtest::LogLine{ANDROID_LOG_ERROR, kTag,
                                                                       std::string(c.log)}));
    }
    mLog.clear();

    // The range includes interaction and video decode, and each of these checks inited first.
    for (int h = 1; h <= 5; ++h)
        hint(static_cast<power_hint_t>(h), "2");
    mModule->setInteractive(mModule, 1);
    EXPECT_TRUE(takeAll().empty());
    EXPECT_TRUE(mLog.lines().empty());
}

// Empty reads zero bytes and BlanksOnly parses to no token: both fail without logging, unlike a
// missing or unreadable list.
INSTANTIATE_TEST_SUITE_P(
        Init, PowerUninitialised,
        testing::Values(
                UninitialisedCase{"NeverCalled", false, UninitialisedCase::kText, kFourFrequencies,
                                  nullptr},
                UninitialisedCase{"NoList", true, UninitialisedCase::kNoList, nullptr,
                                  "Error opening /sys/devices/system/cpu/cpu0/cpufreq/"
                                  "scaling_available_frequencies: No such file or directory\n"},
                UninitialisedCase{"Unreadable", true, UninitialisedCase::kDirectory, nullptr,
                                  "Error reading from /sys/devices/system/cpu/cpu0/cpufreq/"
                                  "scaling_available_frequencies: Is a directory\n"},
                UninitialisedCase{"Empty", true, UninitialisedCase::kText, "", nullptr},
                UninitialisedCase{"BlanksOnly", true, UninitialisedCase::kText, " \t\r\n",
                                  nullptr}),
        [](const testing::TestParamInfo<UninitialisedCase>& info) { return info.param.name; });

} // namespace
