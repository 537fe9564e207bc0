#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cvtest/child.h"
#include "cvtest/device_root.h"
#include "cvtest/log_capture.h"
#include "modem.h"

namespace {

TEST(ModemState, OnlyTheExactValueOneIsOn) {
    cvtest::DeviceRoot root;
    EXPECT_FALSE(services::isModemOn()); // unset
    const std::pair<const char*, bool> cases[] = {
            {"1", true}, {"0", false}, {"10", false}, {"1\n", false}, {"", false}};
    for (const auto& [value, on] : cases) {
        root.setProperty("ril.rha.status", value);
        EXPECT_EQ(on, services::isModemOn()) << '"' << value << '"';
    }
}

// Shutdown requests of the tests below are recorded, never sent: the fake /proc trees hold
// process ids that may belong to real processes of the host.
std::vector<std::pair<pid_t, int>> gSignals;

int recordSignal(pid_t pid, int signal) {
    gSignals.emplace_back(pid, signal);
    return 0;
}

constexpr char kRootStatus[] =
        "Name:\trild\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t0\t0\t0\t0\n";

class ModemShutdown : public testing::Test {
  protected:
    void addProcess(const std::string& name, const std::string& comm,
                    const std::string& status = kRootStatus) {
        mRoot.write("/proc/" + name + "/comm", comm);
        mRoot.write("/proc/" + name + "/status", status);
    }

    // Process directories of the fake /proc, in the order a directory listing gives them.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        DIR* dir = opendir(mRoot.path("/proc").c_str());
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        }
        closedir(dir);
        return names;
    }

    cvtest::DeviceRoot mRoot;
    cvtest::LogCapture mLog;
};

TEST_F(ModemShutdown, SignalsTheRadioDaemonAndLogsIt) {
    addProcess("1", "init\n");
    addProcess("321", "rild\n");
    addProcess("400", "surfaceflinger\n");
    services::shutdownModem(recordSignal);
    EXPECT_THAT(gSignals, testing::ElementsAre(std::make_pair(321, 18)));
    EXPECT_TRUE(
            mLog.contains(ANDROID_LOG_DEBUG, "DeviceManager", "shutdownModem pid:321 - signal:18"));
}

TEST_F(ModemShutdown, FirstMatchInListingOrderWins) {
    for (const char* pid : {"211", "377", "1520", "42", "9000"})
        addProcess(pid, "rild\n");
    const std::string first = listing().front();
    services::shutdownModem(recordSignal);
    EXPECT_THAT(gSignals, testing::ElementsAre(std::make_pair(std::stoi(first), 18)));
}

TEST_F(ModemShutdown, CommandNameRules) {
    struct Case {
        const char* comm;
        bool match;
    };
    const Case cases[] = {
            {"rild\n", true},        {"rild", true},          {"my_rild\n", true},
            {"rild daemon\n", true}, {"radio rild\n", false}, {"radio\trild\n", false},
            {"ril-daemon\n", false}, {"RILD\n", false},       {"\n", false},
    };
    for (const Case& c : cases) {
        gSignals.clear();
        mRoot.remove("/proc");
        addProcess("77", c.comm);
        services::shutdownModem(recordSignal);
        EXPECT_EQ(c.match ? 1u : 0u, gSignals.size()) << '"' << c.comm << '"';
    }
}

TEST_F(ModemShutdown, OnlyProcessesOfRootOrRadioQualify) {
    struct Case {
        const char* uids;
        bool match;
    };
    const Case cases[] = {
            {"0\t0\t0\t0", true},
            {"1001\t1001\t1001\t1001", true},
            {"0\t1001\t1001\t1001", true},
            {"2000\t2000\t2000\t2000", false},
            {"0\t2000\t0\t0", false},
            {"10012\t10012\t10012\t10012", false},
            {"", false},
    };
    for (const Case& c : cases) {
        gSignals.clear();
        mRoot.remove("/proc");
        addProcess("77", "rild\n", std::string("Name:\trild\nUid:\t") + c.uids + "\nGid:\t0\n");
        services::shutdownModem(recordSignal);
        EXPECT_EQ(c.match ? 1u : 0u, gSignals.size()) << c.uids;
    }
}

TEST_F(ModemShutdown, SkipsEntriesThatAreNotReadableProcesses) {
    addProcess("self", "rild\n");                 // not a number
    addProcess("0", "rild\n");                    // not above 0
    addProcess("12abc", "rild\n");                // not a whole number
    addProcess("99999999999", "rild\n");          // out of range
    addProcess("500", "rild\n", "Name:\trild\n"); // no user line
    mRoot.makeDir("/proc/600/comm");              // unreadable name
    mRoot.write("/proc/600/status", kRootStatus);
    mRoot.write("/proc/700/status", kRootStatus); // no name
    mRoot.write("/proc/800/comm", "rild\n");      // no status
    addProcess("900", "rild\n");
    services::shutdownModem(recordSignal);
    EXPECT_THAT(gSignals, testing::ElementsAre(std::make_pair(900, 18)));
}

TEST_F(ModemShutdown, NothingWhenNoRadioDaemonRuns) {
    addProcess("1", "init\n");
    services::shutdownModem(recordSignal);
    EXPECT_TRUE(gSignals.empty());
    EXPECT_EQ(0, mLog.count("shutdownModem pid:1 - signal:18"));
}

TEST_F(ModemShutdown, MissingProcDirectoryIsLogged) {
    services::shutdownModem(recordSignal);
    EXPECT_TRUE(gSignals.empty());
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, "DeviceManager",
                              "get_pid_command /proc: No such file or directory"));
}

// The radio daemon stand-in ("rild" of the radio-layer stand-in, a real process that names
// itself with prctl) powers its simulated modem on, and off again through the modem power
// adaptation when the signal comes through kill(). Its pid is the only entry of the fake /proc,
// and it is not reaped before the request (it cannot end before the signal comes), so the pid
// cannot have passed to another process of the host.
TEST(ModemShutdownRealProcess, RadioDaemonPowersTheModemOff) {
    if (getuid() != 0 && getuid() != 1001) GTEST_SKIP() << "needs to run as root or radio";
    cvtest::DeviceRoot root;
    cvtest::ChildOptions options;
    options.env = {{"CV_VIRTUAL_CLOCK", "1"}};
    cvtest::Child child = cvtest::Child::start({RILD}, options);
    ASSERT_TRUE(child.waitForOutput("ready powered:1\n", std::chrono::seconds(30))) << child.err();
    EXPECT_TRUE(services::isModemOn());
    const std::string entry = "/proc/" + std::to_string(child.pid());
    root.makeDir("/proc");
    ASSERT_EQ(0, symlink(entry.c_str(), root.path(entry).c_str()));
    EXPECT_EQ("rild\n", root.read(entry + "/comm"));

    services::shutdownModem(kill);

    EXPECT_TRUE(child.waitForOutput("shut down\n", std::chrono::seconds(30))) << child.out();
    ASSERT_TRUE(child.wait(std::chrono::seconds(10)));
    EXPECT_EQ(0, child.result().exitCode);
    EXPECT_FALSE(services::isModemOn());
    EXPECT_EQ(root.property("ril.rha.status"), "0");
}

} // namespace
