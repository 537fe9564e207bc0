// The collectors' pass loop in the test process, on the virtual clock.
#include <android/log.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "collectors.h"
#include "cv/clock.h"
#include "cvtest/device_root.h"
#include "cvtest/log_capture.h"
#include "log_collector.h"

// The test program is linked with --wrap=write: while `gShortWrites` is set, a write to a
// regular file takes at most 7 bytes, as a write to a nearly full disk takes what fits.
std::atomic<bool> gShortWrites{false};

extern "C" ssize_t __real_write(int fd, const void* data, size_t size);
// Visible: the linker binds shared libraries' calls of write to it as well.
extern "C" __attribute__((visibility("default"))) ssize_t __wrap_write(int fd, const void* data,
                                                                       size_t size) {
    struct stat kind {};
    if (gShortWrites && fstat(fd, &kind) == 0 && S_ISREG(kind.st_mode) && size > 7) size = 7;
    return __real_write(fd, data, size);
}

namespace {

using cvtest::LogLine;
using wlanlog::CollectorId;
using wlanlog::kCollectors;

constexpr const char* kLogDir = "/data/debug_logs";

struct Row {
    CollectorId id;
    const char* node;
    uint64_t pauseMs;
    const char* prefix;
    const char* reopen;
};

const Row kRows[] = {
        {wlanlog::kDriverLog, "/sys/kernel/debuglog/driverlog", 5, "CVN_DRV_LOGGER : ",
         "CVN_DRV_LOGGER : Entered Invalid handle case reopen the sysfs file\n"},
        {wlanlog::kFirmwareLog,
         "/sys/devices/platform/omap/omap_hsmmc.4/mmc_host/mmc1/mmc1:0001/mmc1:0001:2/wl18xx/fwlog",
         1000, "CVN_FW_LOGGER : ",
         "CVN_FW_LOGGER : Entered invalid handle case and reopening the sysfs file\n"},
};

TEST(CollectorOutputName, CarriesTheLocalStartTime) {
    tm start{};
    start.tm_year = 2024 - 1900;
    start.tm_mon = 2;
    start.tm_mday = 2;
    start.tm_hour = 9;
    start.tm_min = 5;
    start.tm_sec = 7;
    EXPECT_EQ("/data/debug_logs/driver_debug_2024_03_02_09_05_07.log",
              wlanlog::outputName(kCollectors[wlanlog::kDriverLog], start));
    EXPECT_EQ("/data/debug_logs/fwlog_2024_03_02_09_05_07.log",
              wlanlog::outputName(kCollectors[wlanlog::kFirmwareLog], start));
}

class CollectorPasses : public ::testing::TestWithParam<Row> {
  protected:
    void SetUp() override {
        cv_clock_set_virtual(1);
        root.makeDir(kLogDir);
    }
    void TearDown() override { cv_clock_set_virtual(0); }

    // Runs `passes` passes; checks the virtual time they took (2 s, then one pause each).
    int run(uint64_t passes) {
        const uint64_t start = cv_clock_now_ns();
        const int status = wlanlog::runCollector(kCollectors[GetParam().id], passes);
        EXPECT_EQ((2000 + passes * GetParam().pauseMs) * 1000000u, cv_clock_now_ns() - start);
        return status;
    }

    // Device paths of the files in the log folder.
    std::vector<std::string> outputs() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(root.path(kLogDir)))
            files.push_back(std::string(kLogDir) + "/" + entry.path().filename().string());
        return files;
    }

    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
};

TEST_P(CollectorPasses, AbsentNodeLeavesTheOutputEmptyAndLogsTheReopenOncePerPass) {
    EXPECT_EQ(0, run(3));
    const std::vector<std::string> files = outputs();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ("", root.read(files[0]));
    const LogLine reopen{ANDROID_LOG_ERROR, "WL_LOGGER", GetParam().reopen};
    EXPECT_EQ(std::vector<LogLine>(3, reopen), log.lines());
}

TEST_P(CollectorPasses, EveryPassCopiesWhatTheNodeReturnsFromItsStart) {
    const std::string hundred(100, 'k');
    root.write(GetParam().node, hundred);
    // Pass 1 opens the node; each later pass appends its 100 bytes.
    EXPECT_EQ(0, run(4));
    const std::vector<std::string> files = outputs();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(hundred + hundred + hundred, root.read(files[0]));
    // Byte counts are level 0: only the reopen message reaches the log.
    EXPECT_EQ(std::vector<LogLine>({{ANDROID_LOG_ERROR, "WL_LOGGER", GetParam().reopen}}),
              log.lines());
}

TEST_P(CollectorPasses, ShortWritesAreContinuedToTheEnd) {
    const std::string hundred(100, 'k');
    root.write(GetParam().node, hundred);
    gShortWrites = true;
    EXPECT_EQ(0, run(3));
    gShortWrites = false;
    const std::vector<std::string> files = outputs();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(hundred + hundred, root.read(files[0]));
}

TEST_P(CollectorPasses, NodeThatCannotBeReadIsClosedAndReopened) {
    root.makeDir(GetParam().node);
    EXPECT_EQ(0, run(4));
    const std::vector<std::string> files = outputs();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ("", root.read(files[0]));
    const LogLine reopen{ANDROID_LOG_ERROR, "WL_LOGGER", GetParam().reopen};
    const LogLine failed{ANDROID_LOG_ERROR, "WL_LOGGER",
                         std::string(GetParam().prefix) + "read Invalid handle -1\n"};
    EXPECT_EQ(std::vector<LogLine>({reopen, failed, reopen, failed}), log.lines());
}

TEST_P(CollectorPasses, ExistingOutputOfTheSameNameIsTruncated) {
    // Old files for this second and the next ones: the run's own is emptied, the others stay.
    const std::string old(500, 'o');
    std::vector<std::string> names;
    const time_t now = time(nullptr);
    for (time_t t = now; t < now + 3; ++t) {
        tm local{};
        localtime_r(&t, &local);
        names.push_back(wlanlog::outputName(kCollectors[GetParam().id], local));
        root.write(names.back(), old);
    }
    EXPECT_EQ(0, run(1));
    int emptied = 0;
    for (const std::string& name : names) {
        const std::string content = root.read(name);
        EXPECT_TRUE(content.empty() || content == old) << name;
        emptied += content.empty();
    }
    EXPECT_EQ(1, emptied);
}

TEST_P(CollectorPasses, MissingOutputFolderEndsTheRun) {
    root.remove(kLogDir);
    EXPECT_EQ(1, wlanlog::runCollector(kCollectors[GetParam().id], 3));
    EXPECT_FALSE(root.exists(kLogDir));
    EXPECT_EQ(std::vector<LogLine>(
                      {{ANDROID_LOG_ERROR, "WL_LOGGER", "Could not open output log file"}}),
              log.lines());
}

INSTANTIATE_TEST_SUITE_P(BothCollectors, CollectorPasses, ::testing::ValuesIn(kRows),
                         [](const auto& info) {
                             return info.param.id == wlanlog::kDriverLog ? "drvlogcollect"
                                                                         : "fwlogcollect";
                         });

} // namespace
