// drvlogcollect and fwlogcollect as programs, each in a child process with its own device root
// and the virtual clock.
#include <android-base/unique_fd.h>
#include <android/log.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "cvtest/child.h"
#include "cvtest/device_root.h"
#include "cvtest/fake_serial_line.h"

namespace {

using std::chrono::seconds;

constexpr const char* kDriverNode = "/sys/kernel/debuglog/driverlog";
constexpr const char* kFirmwareNode =
        "/sys/devices/platform/omap/omap_hsmmc.4/mmc_host/mmc1/mmc1:0001/mmc1:0001:2/wl18xx/fwlog";
constexpr const char* kLogDir = "/data/debug_logs";
// Half an hour east of a whole hour, so that a name in UTC or the host's zone cannot match.
constexpr const char* kZone = "ABC-5:30";

struct Program {
    const char* path;
    const char* node;
    const char* names; // strftime format of its output file's name
};

const Program kPrograms[] = {
        {DRVLOGCOLLECT, kDriverNode, "driver_debug_%Y_%m_%d_%H_%M_%S.log"},
        {FWLOGCOLLECT, kFirmwareNode, "fwlog_%Y_%m_%d_%H_%M_%S.log"},
};

class CollectorProgram : public ::testing::Test {
  protected:
    cvtest::ChildOptions options(std::map<std::string, std::string> extra = {}) const {
        cvtest::ChildOptions o;
        o.env = {{"CV_DEVICE_ROOT", root.dir()}, {"CV_VIRTUAL_CLOCK", "1"}, {"TZ", kZone}};
        o.env.merge(extra);
        return o;
    }

    // The local names of the seconds from `from` to `to` in the test zone.
    static std::set<std::string> namesBetween(const char* format, time_t from, time_t to) {
        setenv("TZ", kZone, 1);
        tzset();
        std::set<std::string> names;
        for (time_t t = from; t <= to; ++t) {
            tm local{};
            localtime_r(&t, &local);
            char name[64];
            strftime(name, sizeof(name), format, &local);
            names.insert(std::string(kLogDir) + "/" + name);
        }
        return names;
    }

    // Waits until a file of the log folder holds at least `size` bytes; its device path.
    std::string waitForOutput(size_t size) const {
        namespace fs = std::filesystem;
        const auto deadline = std::chrono::steady_clock::now() + seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(root.path(kLogDir), ec)) {
                if (fs::file_size(entry.path(), ec) >= size && !ec)
                    return std::string(kLogDir) + "/" + entry.path().filename().string();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "no output of " << size << " bytes";
        return {};
    }

    // The collector cannot open its output: status 1 and the one error line.
    void expectOutputRefused(const char* program = DRVLOGCOLLECT) const {
        const cvtest::ChildResult result = cvtest::runChild({program}, options().env, seconds(10));
        EXPECT_EQ(1, result.exitCode);
        EXPECT_EQ(std::vector<cvtest::LogLine>(
                          {{ANDROID_LOG_ERROR, "WL_LOGGER", "Could not open output log file"}}),
                  result.log());
    }

    cvtest::DeviceRoot root;
};

// The node is a FIFO, so every pass copies exactly what the test wrote since the last one.
TEST_F(CollectorProgram, CopiesUntilKilledAndKeepsEveryByteInAFileNamedForItsStart) {
    root.makeDir(kLogDir);
    root.makeFifo(kDriverNode);
    // Read-write: the collector's open never waits and its reads wait for data.
    const int node = open(root.path(kDriverNode).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_LE(0, node);
    const time_t before = time(nullptr);
    cvtest::Child child = cvtest::Child::start({DRVLOGCOLLECT}, options());

    ASSERT_EQ(6, write(node, "first\n", 6));
    waitForOutput(6);
    ASSERT_EQ(7, write(node, "second\n", 7));
    const std::string output = waitForOutput(13);
    const time_t after = time(nullptr);
    child.kill(SIGTERM);
    ASSERT_TRUE(child.wait(seconds(30)));
    close(node);

    EXPECT_EQ(SIGTERM, child.result().signal);
    EXPECT_EQ("first\nsecond\n", root.read(output));
    EXPECT_EQ(1u, namesBetween("driver_debug_%Y_%m_%d_%H_%M_%S.log", before, after).count(output))
            << output;
}

TEST_F(CollectorProgram, FirmwareCollectorReadsItsOwnNode) {
    root.makeDir(kLogDir);
    root.write(kFirmwareNode, "fw");
    const time_t before = time(nullptr);
    cvtest::Child child = cvtest::Child::start({FWLOGCOLLECT}, options());
    const std::string output = waitForOutput(4);
    const time_t after = time(nullptr);
    EXPECT_EQ("fwfw", root.read(output).substr(0, 4));
    EXPECT_EQ(1u, namesBetween("fwlog_%Y_%m_%d_%H_%M_%S.log", before, after).count(output))
            << output;
}

TEST_F(CollectorProgram, MissingOutputFolderEndsWithStatus1) {
    expectOutputRefused();
    EXPECT_FALSE(root.exists(kLogDir));
}

TEST_F(CollectorProgram, LinkAtTheOutputNameIsRefusedAndItsTargetUntouched) {
    for (const Program& program : kPrograms) {
        for (const bool hard : {false, true}) {
            SCOPED_TRACE(std::string(program.path) + (hard ? ", hard link" : ", symbolic link"));
            root.write("/data/precious", "keep");
            root.makeDir(kLogDir);
            // What a collector that took the link would copy into its target.
            root.write(program.node, "log");
            const time_t now = time(nullptr);
            for (const std::string& name : namesBetween(program.names, now, now + 15)) {
                if (hard) {
                    std::filesystem::create_hard_link(root.path("/data/precious"), root.path(name));
                } else {
                    std::filesystem::create_symlink(root.path("/data/precious"), root.path(name));
                }
            }
            expectOutputRefused(program.path);
            EXPECT_EQ("keep", root.read("/data/precious"));
            root.remove(kLogDir);
        }
    }
}

TEST_F(CollectorProgram, FifoAtTheOutputNameIsRefusedAndNothingWrittenToIt) {
    // Nobody holds the FIFO (a write would block once it is full), or a reader holds it.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held for reading" : "not held");
        root.makeDir(kLogDir);
        root.write(kDriverNode, std::string(4096, 'd'));
        std::vector<android::base::unique_fd> readers;
        const time_t now = time(nullptr);
        for (const std::string& name :
             namesBetween("driver_debug_%Y_%m_%d_%H_%M_%S.log", now, now + 15)) {
            root.makeFifo(name);
            if (held) readers.emplace_back(open(root.path(name).c_str(), O_RDONLY | O_NONBLOCK));
        }
        expectOutputRefused();
        char byte;
        for (const auto& reader : readers)
            EXPECT_EQ(0, read(reader.get(), &byte, 1)); // empty, and no writer left
        root.remove(kLogDir);
    }
}

// Started as a service is, in a session of its own without a controlling terminal, on a node that
// is a terminal: the collector copies from it but does not make it its controlling terminal.
TEST_F(CollectorProgram, TerminalAsTheSourceIsNotTakenAsControllingTerminal) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.path);
        root.makeDir(kLogDir);
        cvtest::FakeSerialLine line(root, program.node);
        cvtest::ChildOptions service = options();
        service.newSession = true;
        cvtest::Child child = cvtest::Child::start({program.path}, service);
        line.send({'l', 'i', 'n', 'e', '\n'});
        EXPECT_EQ("line\n", root.read(waitForOutput(5)));
        EXPECT_FALSE(line.isControllingTerminal());
        child.kill(SIGKILL);
        ASSERT_TRUE(child.wait(seconds(30)));
        root.remove(kLogDir);
    }
}

TEST_F(CollectorProgram, FailedWriteEndsWithStatus1AndKeepsWhatWasWritten) {
    root.makeDir(kLogDir);
    const std::string hundred(100, 'w');
    root.write(kFirmwareNode, hundred);
    cvtest::ChildOptions limited = options();
    limited.limits = {{RLIMIT_FSIZE, 150}};
    limited.ignoredSignals = {SIGXFSZ};
    cvtest::Child child = cvtest::Child::start({FWLOGCOLLECT}, limited);
    ASSERT_TRUE(child.wait(seconds(30)));

    const cvtest::ChildResult result = child.result();
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(std::vector<cvtest::LogLine>(
                      {{ANDROID_LOG_ERROR, "WL_LOGGER",
                        "CVN_FW_LOGGER : Entered invalid handle case and reopening the sysfs file"},
                       {ANDROID_LOG_ERROR, "WL_LOGGER",
                        "CVN_FW_LOGGER : Failed to write bytes Exiting"}}),
              result.log());
    EXPECT_EQ(hundred + hundred.substr(0, 50), root.read(waitForOutput(150)));
}

} // namespace
