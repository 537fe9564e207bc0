// The GPS glue inside the driver stand-in, driven as the framework drives the GPS module:
// hw_get_module("gps"), open, interface, init, start, stop, cleanup; virtual clock.
#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <hardware/gps.h>

#include "cv/clock.h"
#include "cvtest/child.h"
#include "cvtest/device_root.h"
#include "cvtest/fake_serial_line.h"
#include "cvtest/hw_modules.h"
#include "cvtest/log_capture.h"
#include "cvtest/symbols.h"

namespace {

using testing::ElementsAre;

// Left defined so that NodeWriterFailures can build node paths from it.
#define MIRA_GPS "/sys/devices/platform/mira_gps/"
// Factory node that the start gate reads; "3\n" selects the u-blox receiver.
constexpr char kGpsType[] = "/sys/devices/platform/factory_data/factory_data_gps_type";
// The staged power module writes its hint here: "2" for on and "0" for off.
constexpr char kBoost[] = "/sys/devices/system/cpu/cpufreq/interactive/boost";
constexpr char kFrequencies[] =
        "/sys/devices/system/cpu/cpu0/cpufreq/scaling_available_frequencies";
// Listed in the order of mNodes, so nodes() reports reset_n, lna_en and power_en in that order.
constexpr const char* kNodes[] = {MIRA_GPS "reset_n", MIRA_GPS "lna_en", MIRA_GPS "power_en"};
constexpr char kHost[] = "GpsHost";
constexpr char kGlue[] = "u-blox";
constexpr char kPowerStandIn[] = "PowerStandIn";

// What the glue logs for a write to a node that takes no bytes.
std::string writeFailed(const char* node, const char* value) {
    // The glue's format ends with "\n", so the expected line must end with it too.
    return std::string(kGlue) + ": write_int write fail, path=" + node + ", val=" + value + "\n";
}
std::string hinted(const char* level, uint64_t atMs) {
    return std::string(kPowerStandIn) + ": powerHint 4 " + level + " at " + std::to_string(atMs) +
           " ms";
}

class GpsModule : public testing::Test {
  protected:
    // The virtual clock makes the settle in powerOn show up as exactly 500 ms. The board property
    // makes hw_get_module pick gps.vega.so.
    void SetUp() override {
        cv_clock_set_virtual(1);
        mRoot.setProperty("ro.product.board", "vega");
        cvtest::installModule(mRoot, "/vendor/lib/hw/gps.vega.so", GPS_HOST_MODULE);
        // One FIFO per node, so every write the glue makes is captured.
        for (const char* node : kNodes) {
            mRoot.makeFifo(node);
            mNodes.push_back(std::make_unique<cvtest::FifoCapture>(mRoot, node));
        }
    }
    // Closes the device only if the test left it open. GateStops closes and nulls it itself.
    void TearDown() override {
        if (mDevice != nullptr) mDevice->close(mDevice);
        cv_clock_set_virtual(0);
    }

    // Without this the power module cannot be loaded, and every boost call fails, as
    // MissingPowerModule expects.
    void withPowerModule() {
        cvtest::linkStagedModules(mRoot);
        mRoot.write(kFrequencies, "300000 1008000\n");
        mRoot.makeFifo(kBoost);
        mBoost = std::make_unique<cvtest::FifoCapture>(mRoot, kBoost);
    }

    // Follows the framework's steps: load the module, open the device, ask it for the interface.
    // If a step fails, it records the failure and returns nullptr. mModule and mDevice are kept
    // for glue() and TearDown.
    const GpsInterface* open() {
        const hw_module_t* module = nullptr;
        EXPECT_EQ(hw_get_module(GPS_HARDWARE_MODULE_ID, &module), 0);
        if (module == nullptr) return nullptr;
        mModule = module;
        EXPECT_EQ(module->methods->open(module, GPS_HARDWARE_MODULE_ID, &mDevice), 0);
        if (mDevice == nullptr) return nullptr;
        return reinterpret_cast<gps_device_t*>(mDevice)->get_gps_interface(
                reinterpret_cast<gps_device_t*>(mDevice));
    }

    // What each node received since the last call: reset_n, lna_en, power_en.
    std::vector<std::string> nodes() {
        // take() drains each capture, so successive writes since the last call run together: "111"
        // is three writes of "1".
        std::vector<std::string> written;
        for (auto& node : mNodes)
            written.push_back(node->take());
        return written;
    }
    std::vector<std::string> textsOf(const char* tag) const {
        std::vector<std::string> texts;
        for (const cvtest::LogLine& line : mLog.lines()) {
            if (line.tag == tag) texts.push_back(line.text);
        }
        return texts;
    }
    // Looks a glue function up in the loaded module's handle by its symbol name; the C++ methods
    // need their mangled names. Valid only after open() has set mModule.
    template <typename Function>
    Function* glue(const char* name) const {
        return reinterpret_cast<Function*>(dlsym(mModule->dso, name));
    }
    uint64_t nowMs() const { return cv_clock_now_ns() / 1000000u; }
    // The driver's traces, the glue's messages and the power module stand-in's calls, in the
    // order they came, as "tag: text".
    std::vector<std::string> journal() const {
        std::vector<std::string> lines;
        for (const cvtest::LogLine& line : mLog.lines()) {
            if (line.tag == kHost || line.tag == kGlue || line.tag == kPowerStandIn)
                lines.push_back(line.tag + ": " + line.text);
        }
        return lines;
    }

    cvtest::DeviceRoot mRoot;
    cvtest::LogCapture mLog;
    std::vector<std::unique_ptr<cvtest::FifoCapture>> mNodes;
    std::unique_ptr<cvtest::FifoCapture> mBoost;
    const hw_module_t* mModule = nullptr;
    hw_device_t* mDevice = nullptr;
    // Only the size is set; every callback pointer is null.
    GpsCallbacks mCallbacks = {sizeof(GpsCallbacks)};
};

TEST_F(GpsModule, UbloxReceiverIsPoweredByTheStateMachine) {
    withPowerModule();
    mRoot.write(kGpsType, "3\n");
    const GpsInterface* gps = open();
    ASSERT_NE(gps, nullptr);

    // init already powers the receiver off and drops the boost.
    ASSERT_EQ(gps->init(&mCallbacks), 0);
    EXPECT_THAT(nodes(), ElementsAre("1", "0", "0"));
    EXPECT_EQ(mBoost->take(), "0");
    EXPECT_THAT(textsOf(kHost),
                ElementsAre("[2] send reset command", "[3] static void CUbxGpsState::powerOff()"));

    mLog.clear();
    const uint64_t start = nowMs();
    ASSERT_EQ(gps->start(), 0);
    // start costs exactly the settle; nothing else advances the virtual clock.
    EXPECT_EQ(nowMs() - start, 500u);
    EXPECT_THAT(nodes(), ElementsAre("1", "1", "1"));
    EXPECT_EQ(mBoost->take(), "2");
    EXPECT_THAT(textsOf(kHost),
                ElementsAre("[3] static bool CUbxGpsState::powerOn()", "[2] set baud rate 9600"));

    mLog.clear();
    ASSERT_EQ(gps->stop(), 0);
    EXPECT_THAT(nodes(), ElementsAre("1", "0", "0"));
    EXPECT_EQ(mBoost->take(), "0");
    EXPECT_THAT(textsOf(kHost),
                ElementsAre("[2] save aiding data", "[3] static void CUbxGpsState::powerOff()"));
    gps->cleanup();
    // When every write succeeds and the power module loads, the glue logs nothing.
    EXPECT_TRUE(textsOf(kGlue).empty());
}

// Every node write is attempted and fails (links to /dev/full), so the glue logs each one, in
// order, beside the driver's traces and the power module's calls.
TEST_F(GpsModule, NodesAreSwitchedInOrderAndTheBoostFollowsTheSettle) {
    cvtest::installModule(mRoot, "/vendor/lib/hw/power.vega.so", POWER_STAND_IN);
    mRoot.write(kGpsType, "3\n");
    for (const char* node : kNodes) {
        // Each FIFO is replaced by a /dev/full link, so each open succeeds and each write fails
        // and is logged.
        mRoot.remove(node);
        mRoot.linkToDevFull(node);
    }
    const GpsInterface* gps = open();
    ASSERT_NE(gps, nullptr);
    const uint64_t t0 = nowMs();

    ASSERT_EQ(gps->init(&mCallbacks), 0);
    ASSERT_EQ(gps->start(), 0);
    ASSERT_EQ(gps->stop(), 0);
    EXPECT_THAT(journal(),
                ElementsAre("GpsHost: [2] send reset command",
                            "GpsHost: [3] static void CUbxGpsState::powerOff()",
                            writeFailed(kNodes[0], "1"), writeFailed(kNodes[1], "0"),
                            writeFailed(kNodes[2], "0"), "PowerStandIn: init", hinted("0", t0),
                            "GpsHost: [3] static bool CUbxGpsState::powerOn()",
                            writeFailed(kNodes[0], "1"), writeFailed(kNodes[1], "1"),
                            writeFailed(kNodes[2], "1"), hinted("2", t0 + 500),
                            "GpsHost: [2] set baud rate 9600", "GpsHost: [2] save aiding data",
                            "GpsHost: [3] static void CUbxGpsState::powerOff()",
                            writeFailed(kNodes[0], "1"), writeFailed(kNodes[1], "0"),
                            writeFailed(kNodes[2], "0"), hinted("0", t0 + 500)));
    // The boost's result.
    EXPECT_EQ(glue<int()>("_ZN12CUbxGpsState8powerOffEv")(), 0);
    gps->cleanup();
}

// The process hosting the driver may lead a session: a receiver node that is a terminal never
// becomes its controlling terminal.
TEST_F(GpsModule, NoReceiverNodeBecomesTheControllingTerminal) {
    // No power module is needed; only the node opens in powerOff matter.
    mRoot.write(kGpsType, "3\n");
    ASSERT_NE(open(), nullptr);
    const auto powerOff = glue<int()>("_ZN12CUbxGpsState8powerOffEv");
    ASSERT_NE(powerOff, nullptr);
    for (const char* node : kNodes) {
        SCOPED_TRACE(node);
        // Makes the node a terminal, so that without O_NOCTTY opening it would take the session.
        const cvtest::FakeSerialLine line(mRoot, node);
        EXPECT_FALSE(cvtest::takesControllingTerminal([&] { powerOff(); }));
    }
}

TEST_F(GpsModule, GateStopsTheDriverOnUnitsWithoutTheReceiver) {
    withPowerModule();
    // nullptr stands for a removed type node, the unreadable case.
    for (const char* type : {"0\n", "2\n", static_cast<const char*>(nullptr)}) {
        if (type != nullptr) {
            mRoot.write(kGpsType, type);
        } else {
            mRoot.remove(kGpsType);
        }
        const GpsInterface* gps = open();
        ASSERT_NE(gps, nullptr);
        mLog.clear();
        // With the gate closed, init still answers 0, while start, stop and cleanup each log that
        // the class is not initialized.
        EXPECT_EQ(gps->init(&mCallbacks), 0);
        gps->start();
        gps->stop();
        gps->cleanup();
        EXPECT_THAT(textsOf(kHost),
                    ElementsAre("[1] class not initialized", "[1] class not initialized",
                                "[1] class not initialized"))
                << (type ? type : "unreadable");
        EXPECT_THAT(nodes(), ElementsAre("", "", ""));
        EXPECT_EQ(mBoost->take(), "");
        // Closed and nulled each round so the next open starts fresh and TearDown does not close
        // it twice.
        mDevice->close(mDevice);
        mDevice = nullptr;
    }
}

TEST_F(GpsModule, MissingPowerModuleIsLoggedAtEveryAttemptAndNodesAreStillWritten) {
    mRoot.write(kGpsType, "3\n");
    const GpsInterface* gps = open();
    ASSERT_NE(gps, nullptr);
    ASSERT_EQ(gps->init(&mCallbacks), 0);
    ASSERT_EQ(gps->start(), 0);
    ASSERT_EQ(gps->stop(), 0);
    // Nodes are still written when the boost fails: each capture holds the init, start and stop
    // values run together.
    EXPECT_THAT(nodes(), ElementsAre("111", "010", "010"));
    EXPECT_THAT(textsOf(kHost), testing::Contains("[2] set baud rate 9600"))
            << "power on answers true";
    const cvtest::LogLine missing{ANDROID_LOG_ERROR, kGlue,
                                  "Couldn't load power module (No such file or directory)"};
    // One load failure for each of init, start and stop: the load is tried again at every call.
    EXPECT_THAT(mLog.lines(), testing::Contains(missing).Times(3));
    // A direct call fails the same way and logs a fourth line after the count was taken.
    EXPECT_EQ(glue<int(int)>("gps_system_boost")(1), -1);
    EXPECT_EQ(glue<int()>("_ZN12CUbxGpsState8powerOffEv")(), -1) << "the boost's result";
    gps->cleanup();
}

TEST_F(GpsModule, NodeWriterFailures) {
    withPowerModule();
    mRoot.write(kGpsType, "3\n");
    ASSERT_NE(open(), nullptr);
    auto* write = glue<int(const char*, const char*)>("gps_sysfs_write");
    ASSERT_NE(write, nullptr);

    // A null text answers -1 before opening anything, and it is the only failure below that logs
    // nothing.
    EXPECT_EQ(write(MIRA_GPS "lna_en", nullptr), -1);
    EXPECT_EQ(write(MIRA_GPS "lna_en", "10"), 0);
    // Index 1 of nodes() is lna_en.
    EXPECT_EQ(nodes()[1], "10") << "all characters in one write, no terminator";
    EXPECT_EQ(write("/sys/devices/platform/mira_gps/missing", "1"), -1);
    mRoot.linkToDevFull("/sys/devices/platform/mira_gps/full");
    EXPECT_EQ(write("/sys/devices/platform/mira_gps/full", "0"), -1);
    EXPECT_THAT(textsOf(kGlue),
                ElementsAre("write_int write fail, path=/sys/devices/platform/mira_gps/missing, "
                            "val=1\n",
                            "write_int write fail, path=/sys/devices/platform/mira_gps/full, "
                            "val=0\n"));
    // Every glue line in this test is logged at debug priority.
    for (const cvtest::LogLine& line : mLog.lines()) {
        if (line.tag == kGlue) {
            EXPECT_EQ(line.priority, ANDROID_LOG_DEBUG);
        }
    }
}

TEST(GpsGlueLibrary, ExportsTheGlueOperationsOnly) {
    // 'T' is nm's letter for a defined text symbol. The map must match exactly, so any further
    // export fails the test.
    std::map<std::string, char> expected = {
            {"gps_start_gate", 'T'},
            {"gps_sysfs_write", 'T'},
            {"gps_system_boost", 'T'},
            {"_ZN12CUbxGpsState7powerOnEv", 'T'},
            {"_ZN12CUbxGpsState8powerOffEv", 'T'},
    };
    EXPECT_EQ(cvtest::exportedSymbols(cvtest::stagedPath("system/lib/libgpsglue.so")), expected);
}

} // namespace
