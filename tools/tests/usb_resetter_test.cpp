#include <dirent.h>
#include <errno.h>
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
#include <optional>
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
    int open(int) override {
        if (!opens) {
            errno = EACCES;
            return -1;
        }
        return kOpenNode;
    }
    bool opens = true;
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
    // Devices 003 to 006 beside the hub, and their names in the bus directory's listing order.
    std::map<std::string, std::shared_ptr<UsbDevice>> fourDevices(std::vector<std::string>* order) {
        std::map<std::string, std::shared_ptr<UsbDevice>> devices;
        devices["001"] = device("001");
        for (const char* name : {"003", "004", "005", "006"})
            devices[name] = device(name);
        std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(mRoot.path(kBus).c_str()), closedir);
        while (const dirent* entry = readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != "001") order->push_back(name);
        }
        return devices;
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

TEST_F(UsbReset, OnlyTheFirstListedDeviceIsReset) {
    std::vector<std::string> order;
    auto devices = fourDevices(&order);
    ASSERT_EQ(4u, order.size());
    tools::resetFirstUsbDevice();
    for (const auto& [name, device] : devices)
        EXPECT_EQ(name == order[0] ? 1u : 0u, device->requests.size()) << name;
}

TEST_F(UsbReset, AFirstDeviceThatDoesNotOpenResetsNothingThatRound) {
    std::vector<std::string> order;
    auto devices = fourDevices(&order);
    ASSERT_EQ(4u, order.size());
    devices[order[0]]->opens = false;
    tools::resetFirstUsbDevice();
    for (const auto& [name, device] : devices)
        EXPECT_TRUE(device->requests.empty()) << name;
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

using Wake = tools::WatchedFile::Wake;

class WatchedFile : public testing::Test {
  protected:
    std::optional<tools::WatchedFile> open() {
        return tools::WatchedFile::open(mRoot.path("/watched").c_str());
    }
    cvtest::DeviceRoot mRoot;
};

// Reads of the file since the last call (a sysfs attribute is re-armed by a read).
int reads(int inotify) {
    int count = 0;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = read(inotify, buf, sizeof(buf))) > 0) {
        for (char* p = buf; p < buf + n; p += sizeof(inotify_event)) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            count += (event->mask & IN_ACCESS) != 0;
            p += event->len;
        }
    }
    return count;
}

TEST_F(WatchedFile, ARegularFileWakesOnlyOnItsChangeNotificationAndIsReadAgain) {
    mRoot.write("/watched", "1\n"); // readable at every moment, as a sysfs attribute is
    const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(inotify, 0);
    ASSERT_GE(inotify_add_watch(inotify, mRoot.path("/watched").c_str(), IN_ACCESS), 0);
    auto watched = open();
    ASSERT_TRUE(watched);
    EXPECT_EQ(1, reads(inotify)) << "read once at the start";
    EXPECT_EQ(Wake::kNothing, watched->wait(0));

    // The change notification of a sysfs attribute, twice before the wait: one change.
    auto attribute = std::make_shared<cv::FakeDevice>();
    cv::registerFakeDevice("/watched", attribute);
    EXPECT_EQ(Wake::kNothing, watched->wait(0));
    EXPECT_EQ(0, reads(inotify));
    attribute->notify();
    attribute->notify();
    EXPECT_EQ(Wake::kChange, watched->wait(0));
    EXPECT_EQ(1, reads(inotify)) << "read again after the change";
    EXPECT_EQ(Wake::kNothing, watched->wait(0));
    // Input alone is no change of an attribute.
    attribute->notify(POLLIN);
    EXPECT_EQ(Wake::kNothing, watched->wait(0));
    EXPECT_EQ(0, reads(inotify));
    cv::unregisterFakeDevice("/watched");
    close(inotify);
}

TEST_F(WatchedFile, AFifoWakesOncePerBurstOfInputAndOutlivesItsWriters) {
    mRoot.makeFifo("/watched");
    auto watched = open();
    ASSERT_TRUE(watched);
    EXPECT_EQ(Wake::kNothing, watched->wait(0));
    for (int writerRound = 0; writerRound < 2; ++writerRound) {
        const int writer = ::open(mRoot.path("/watched").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(2, write(writer, "a\n", 2));
        ASSERT_EQ(2, write(writer, "b\n", 2));
        EXPECT_EQ(Wake::kChange, watched->wait(0));
        EXPECT_EQ(Wake::kNothing, watched->wait(0));
        close(writer);
        // The hang-up reopens the FIFO, which then waits for the next writer.
        EXPECT_EQ(Wake::kNothing, watched->wait(0));
    }
    // A FIFO that went away while reopened: the watch is lost.
    const int writer = ::open(mRoot.path("/watched").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    close(writer);
    mRoot.remove("/watched");
    EXPECT_EQ(Wake::kLost, watched->wait(0));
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

TEST_F(UsbResetterProgram, AFileThatNeverChangesNeverResetsAndCostsNoCpu) {
    mRoot.write(std::string(kBus) + "/001", "");
    mRoot.write(std::string(kBus) + "/004", "");
    mRoot.write("/watched", "1\n");
    const int bus = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const int file = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(bus, 0);
    ASSERT_GE(file, 0);
    ASSERT_GE(inotify_add_watch(bus, mRoot.path(kBus).c_str(), IN_OPEN), 0);
    ASSERT_GE(inotify_add_watch(file, mRoot.path("/watched").c_str(), IN_OPEN), 0);

    cvtest::ChildOptions options;
    options.env["CV_DEVICE_ROOT"] = mRoot.dir();
    cvtest::Child child = cvtest::Child::start({program(), mRoot.path("/watched")}, options);
    // Measured once the program has opened the file, past its start-up.
    pollfd opened = {file, POLLIN, 0};
    ASSERT_EQ(1, poll(&opened, 1, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto cpu0 = cpuTime(child.pid());
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto cpu = cpuTime(child.pid()) - cpu0;
    const auto wall = std::chrono::steady_clock::now() - wall0;
    const auto events = busEvents(bus);

    child.kill(SIGTERM);
    ASSERT_TRUE(child.wait(std::chrono::seconds(10)));
    EXPECT_EQ(SIGTERM, child.result().signal);
    EXPECT_TRUE(events.empty()) << events.size() << " bus entries opened";
    EXPECT_LT(cpu * 100, wall) << cpu.count() << " ms of CPU";
    close(bus);
    close(file);
}

} // namespace
