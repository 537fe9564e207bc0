#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cv/fake_device.h"
#include "cvtest/child.h"
#include "cvtest/device_root.h"
#include "cvtest/symbols.h"
#include "usb_resetter.h"

namespace {

constexpr char kBus[] = "/dev/bus/usb/002";

struct UsbDevice : cv::FakeDevice {
    int ioctl(unsigned long request, void* arg) override {
        requests.emplace_back(request, arg);
        return 0;
    }
    std::vector<std::pair<unsigned long, void*>> requests;
};

class UsbReset : public testing::Test {
  protected:
    std::shared_ptr<UsbDevice> device(const std::string& name) {
        const std::string node = std::string(kBus) + "/" + name;
        mRoot.write(node, "");
        auto fake = std::make_shared<UsbDevice>();
        cv::registerFakeDevice(node.c_str(), fake);
        return fake;
    }
    cvtest::DeviceRoot mRoot;
};

TEST_F(UsbReset, ResetsTheDeviceButNeverTheRootHub) {
    auto hub = device("001");
    auto scanner = device("004");
    tools::resetFirstUsbDevice();
    const std::vector<std::pair<unsigned long, void*>> once = {{0x5514, nullptr}};
    EXPECT_EQ(once, scanner->requests);
    EXPECT_TRUE(hub->requests.empty());
}

TEST_F(UsbReset, NothingToResetIsNoError) {
    tools::resetFirstUsbDevice(); // no bus directory
    auto hub = device("001");
    tools::resetFirstUsbDevice();
    // A node that does not open for writing.
    mRoot.makeDir(std::string(kBus) + "/005");
    tools::resetFirstUsbDevice();
    EXPECT_TRUE(hub->requests.empty());
}

class UsbResetterProgram : public testing::Test {
  protected:
    cvtest::ChildResult run(std::vector<std::string> args) {
        args.insert(args.begin(), program());
        return cvtest::runChild(args, {{"CV_DEVICE_ROOT", mRoot.dir()}});
    }
    static std::string program() { return cvtest::stagedPath("system/bin/usbresetter"); }
    cvtest::DeviceRoot mRoot;
};

TEST_F(UsbResetterProgram, WithoutAWatchableFileItEndsSilently) {
    const std::vector<std::vector<std::string>> cases = {{}, {mRoot.path("/missing")}};
    for (const auto& args : cases) {
        const cvtest::ChildResult result = run(args);
        EXPECT_EQ(1, result.exitCode);
        EXPECT_EQ("", result.out);
        EXPECT_EQ("", result.err);
    }
}

// CPU time (user + system) the process has used so far.
std::chrono::milliseconds cpuTime(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name: state is field 3, utime 14, stime 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
    const long ticks = std::stol(f.at(11)) + std::stol(f.at(12));
    return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

// inotify events of the bus directory, per entry name.
std::map<std::string, std::vector<uint32_t>> busEvents(int inotify) {
    std::map<std::string, std::vector<uint32_t>> events;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = read(inotify, buf, sizeof(buf))) > 0) {
        for (char* p = buf; p < buf + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len > 0) events[event->name].push_back(event->mask);
            p += sizeof(inotify_event) + event->len;
        }
    }
    return events;
}

TEST_F(UsbResetterProgram, OneWriteOneResetAndAnIdleWait) {
    mRoot.write(std::string(kBus) + "/001", "");
    mRoot.write(std::string(kBus) + "/004", "");
    mRoot.makeFifo("/watched");
    const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(inotify, 0);
    ASSERT_GE(inotify_add_watch(inotify, mRoot.path(kBus).c_str(), IN_OPEN | IN_CLOSE_WRITE), 0);

    cvtest::ChildOptions options;
    options.env["CV_DEVICE_ROOT"] = mRoot.dir();
    cvtest::Child child = cvtest::Child::start({program(), mRoot.path("/watched")}, options);
    // A FIFO opens for writing once the program has it open for reading.
    int writer = -1;
    const auto started = std::chrono::steady_clock::now();
    while (writer < 0 && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
        writer = open(mRoot.path("/watched").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(writer, 0);
    ASSERT_EQ(3, write(writer, "go\n", 3));

    // Wait for the reset: 004 closed after writing.
    pollfd wait = {inotify, POLLIN, 0};
    std::map<std::string, std::vector<uint32_t>> events;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (events["004"].size() < 2 && std::chrono::steady_clock::now() < deadline) {
        poll(&wait, 1, 100);
        for (auto& [name, masks] : busEvents(inotify))
            events[name].insert(events[name].end(), masks.begin(), masks.end());
    }
    // The writer leaves: the program must wait again, not spin on the hang-up.
    close(writer);
    const auto cpu0 = cpuTime(child.pid());
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto cpu = cpuTime(child.pid()) - cpu0;
    const auto wall = std::chrono::steady_clock::now() - wall0;
    for (auto& [name, masks] : busEvents(inotify))
        events[name].insert(events[name].end(), masks.begin(), masks.end());

    child.kill(SIGTERM);
    ASSERT_TRUE(child.wait(std::chrono::seconds(10)));
    const cvtest::ChildResult result = child.result();
    EXPECT_EQ(SIGTERM, result.signal);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("", result.err);
    const std::vector<uint32_t> openedForWritingOnce = {IN_OPEN, IN_CLOSE_WRITE};
    EXPECT_EQ(openedForWritingOnce, events["004"]);
    EXPECT_TRUE(events["001"].empty());
    EXPECT_LT(cpu * 100, wall) << cpu.count() << " ms of CPU";
    close(inotify);
}

} // namespace
