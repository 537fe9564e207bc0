// The log line of every update result, and the package file as the natives read it.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "cvtest/child.h"
#include "cvtest/device_root.h"
#include "cvtest/fake_serial_line.h"
#include "cvtest/log_capture.h"
#include "updater_jni.h"

namespace {

constexpr char kTag[] = "CV-LowFerroxZirraUpdater";

const std::regex kCannotOpen(
        "com_corvane_scanner_updater_FerroxZirraUpdater:[0-9]+ updateNow - "
        "Cannot open FW file!");

// The one line a refused package leaves: "Cannot open FW file!", located.
void expectCannotOpen(const cvtest::LogCapture& log) {
    const std::vector<cvtest::LogLine> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR);
    EXPECT_EQ(lines[0].tag, kTag);
    EXPECT_TRUE(std::regex_match(lines[0].text, kCannotOpen)) << lines[0].text;
}

TEST(ManageReturn, LogsTheTextOfEachResult) {
    const struct {
        int result;
        int priority; // 0: nothing logged
        const char* text;
    } kCases[] = {
            {1, ANDROID_LOG_INFO, "Update successful"},
            {0, ANDROID_LOG_ERROR, "Generic error"},
            {-1, ANDROID_LOG_ERROR, "Transfer file error"},
            {-2, ANDROID_LOG_ERROR, "Update execution error"},
            {-3, ANDROID_LOG_ERROR, "Unable to hook the bootloader"},
            {-4, ANDROID_LOG_ERROR, "Metadata parsing error"},
            {-5, ANDROID_LOG_ERROR, "Load archive error"},
            {-6, ANDROID_LOG_ERROR, "Rule checking error"},
            {-7, 0, ""},
            {-8, 0, ""},
            {2, 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.result);
        cvtest::LogCapture log;
        android::ManageReturn(c.result);
        const std::vector<cvtest::LogLine> expected =
                c.priority != 0 ? std::vector<cvtest::LogLine>{{c.priority, kTag, c.text}}
                                : std::vector<cvtest::LogLine>{};
        EXPECT_EQ(log.lines(), expected);
    }
}

// The package as native_updateScanEngine reads it: the bytes of a regular file, or null after
// "Cannot open FW file!" at once, whatever the path names.
TEST(ReadPackage, OnlyAWholeRegularFileIsRead) {
    const cvtest::DeviceRoot root;
    const std::string bytes("PK\x03\x04 a package\0\xFF", 16);
    root.write("/data/fz/update.zip", bytes);
    ASSERT_EQ(symlink(root.path("/data/fz/update.zip").c_str(),
                      root.path("/data/fz/link.zip").c_str()),
              0);
    for (const char* name : {"/data/fz/update.zip", "/data/fz/link.zip"}) {
        SCOPED_TRACE(name);
        int size = 0;
        const fz::PackageBuffer package = fz::readPackage(root.path(name).c_str(), &size);
        ASSERT_NE(package, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(package.get()), size), bytes);
    }

    root.makeDir("/data/fz/dir.zip");
    root.makeFifo("/data/fz/fifo.zip"); // no writer: an open that waits for one never returns
    root.linkToDevFull("/data/fz/full.zip");
    const std::string refused[] = {
            root.path("/data/fz/none.zip"), root.path("/data/fz/dir.zip"),
            root.path("/data/fz/fifo.zip"),
            // Sized 0 but holding bytes: the file does not end where its size said.
            "/proc/self/comm",
            // Device nodes: /dev/null would read as an empty package.
            "/dev/null", root.path("/data/fz/full.zip")};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        cvtest::LogCapture log;
        int size = -1;
        auto read = std::async(std::launch::async,
                               [&] { return fz::readPackage(path.c_str(), &size) == nullptr; });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // A writer releases the open, so the test fails instead of hanging.
            close(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            ADD_FAILURE() << "the open waits for a writer";
        }
        EXPECT_TRUE(read.get());
        EXPECT_EQ(size, -1);
        expectCannotOpen(log);
    }
}

// A terminal named as the package: refused with its input left unread, and never taken as the
// controlling terminal of a session leader that names it.
TEST(ReadPackage, ATerminalIsRefusedUnreadAndNeverBecomesTheControllingTerminal) {
    const cvtest::DeviceRoot root;
    cvtest::FakeSerialLine line(root, "/data/fz/tty.zip");
    const std::string path = root.path("/data/fz/tty.zip");
    line.send({'P', 'K', '\n'});
    const auto pending = [&] {
        int count = -1;
        return ioctl(line.slaveFd(), FIONREAD, &count) == 0 ? count : -1;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pending() != 3 && std::chrono::steady_clock::now() < deadline)
        usleep(1000);
    ASSERT_EQ(pending(), 3);

    EXPECT_FALSE(cvtest::takesControllingTerminal([&] {
        int size = 0;
        fz::readPackage(path.c_str(), &size);
    }));
    cvtest::LogCapture log;
    int size = -1;
    EXPECT_EQ(fz::readPackage(path.c_str(), &size), nullptr);
    EXPECT_EQ(size, -1);
    expectCannotOpen(log);
    EXPECT_EQ(pending(), 3) << "nothing read";
    EXPECT_FALSE(line.isControllingTerminal());
}

} // namespace
