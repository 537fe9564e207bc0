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
#include <functional>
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
#include "cvtest/fake_serial_line.h"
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
        ++openCalls;
        if (!opens) {
            errno = EACCES;
            return -1;
        }
        return kOpenNode;
    }
    bool opens = true;
    int openCalls = 0;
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

TEST_F(UsbReset, ANodeNameTooLongForItsBufferIsNeverOpenedCutShort) {
    // The node path's buffer holds 63 characters: "/dev/bus/usb/002/" and 46 of the name.
    const std::string fits(46, 'n');
    const std::string tooLong = fits + "x";
    auto hub = device("001");
    {
        auto node = device(fits);
        tools::resetFirstUsbDevice();
        EXPECT_EQ(1u, node->requests.size());
        mRoot.remove(std::string(kBus) + "/" + fits);
    }
    // Its cut-short path is a node of its own, which answers any open.
    auto cutShort = std::make_shared<UsbDevice>();
    cv::registerFakeDevice((std::string(kBus) + "/" + fits).c_str(), cutShort);
    mRoot.write(std::string(kBus) + "/" + tooLong, "");
    tools::resetFirstUsbDevice();
    EXPECT_EQ(0, cutShort->openCalls);
    EXPECT_TRUE(cutShort->requests.empty());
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

TEST_F(WatchedFile, ADeviceWaitsForInputUnlessItIsReadableWithoutGivingAny) {
    EXPECT_FALSE(tools::WatchedFile::open("/dev/null")) << "at its end at once";
    EXPECT_FALSE(tools::WatchedFile::open("/dev/zero")) << "without end";
    mRoot.makeDir("/watched");
    EXPECT_FALSE(open());

    // A terminal's input: a line typed before the start is a change.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(0, grantpt(terminal));
    ASSERT_EQ(0, unlockpt(terminal));
    const std::string line = ptsname(terminal);
    ASSERT_EQ(2, write(terminal, "a\n", 2));
    auto watched = tools::WatchedFile::open(line.c_str());
    ASSERT_TRUE(watched);
    EXPECT_EQ(Wake::kChange, watched->wait(0));
    EXPECT_EQ(Wake::kNothing, watched->wait(0));
    ASSERT_EQ(2, write(terminal, "b\n", 2));
    EXPECT_EQ(Wake::kChange, watched->wait(1000));
    EXPECT_EQ(Wake::kNothing, watched->wait(0));
    // Hung up: no input, and the line no longer opens.
    close(terminal);
    EXPECT_EQ(Wake::kLost, watched->wait(1000));
}

TEST_F(WatchedFile, ADeviceShowingOnlyAHangUpOrAnErrorAtOnceIsRefused) {
    const cvtest::FakeSerialLine line(mRoot, "/watched");
    EXPECT_TRUE(open()) << "a quiet line waits for input";
    for (const short events : {POLLHUP, POLLERR}) {
        auto device = std::make_shared<cv::FakeDevice>();
        cv::registerFakeDevice("/watched", device);
        device->notify(events);
        EXPECT_FALSE(open()) << events;
        cv::unregisterFakeDevice("/watched");
    }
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

// Opens a FIFO for writing once the program has it open for reading; -1 after 10 s.
int openWriter(const std::string& fifo) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0 || std::chrono::steady_clock::now() > deadline) return writer;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The program watching one file of a device root of its own, whose bus holds 001 and 004.
class Watcher {
  public:
    // `asService`: started as a service is, leading a session of its own without a controlling
    // terminal.
    Watcher(cvtest::DeviceRoot root,
            const std::function<std::string(const cvtest::DeviceRoot&)>& watchedPath,
            bool asService = false)
        : mRoot(std::move(root)),
          mBus(watchBus(mRoot)),
          mChild(cvtest::Child::start(
                  {cvtest::stagedPath("system/bin/usbresetter"), watchedPath(mRoot)},
                  options(mRoot, asService))) {}
    ~Watcher() { close(mBus); }

    const cvtest::DeviceRoot& root() const { return mRoot; }
    cvtest::Child& child() { return mChild; }
    // inotify events of the bus directory so far, per entry name.
    std::map<std::string, std::vector<uint32_t>> events() {
        for (auto& [name, masks] : busEvents(mBus))
            mEvents[name].insert(mEvents[name].end(), masks.begin(), masks.end());
        return mEvents;
    }
    // Waits until 004 was opened for writing and closed `resets` times in all.
    bool waitForResets(size_t resets) {
        pollfd wait = {mBus, POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (events()["004"].size() < 2 * resets && std::chrono::steady_clock::now() < deadline)
            poll(&wait, 1, 100);
        return events()["004"].size() >= 2 * resets;
    }

  private:
    static cvtest::ChildOptions options(const cvtest::DeviceRoot& root, bool asService) {
        cvtest::ChildOptions options;
        options.env["CV_DEVICE_ROOT"] = root.dir();
        options.newSession = asService;
        return options;
    }
    static int watchBus(const cvtest::DeviceRoot& root) {
        root.write(std::string(kBus) + "/001", "");
        root.write(std::string(kBus) + "/004", "");
        const int bus = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(bus, root.path(kBus).c_str(), IN_OPEN | IN_CLOSE_WRITE);
        return bus;
    }

    cvtest::DeviceRoot mRoot;
    int mBus;
    cvtest::Child mChild;
    std::map<std::string, std::vector<uint32_t>> mEvents;
};

std::string fifo(const cvtest::DeviceRoot& root) {
    root.makeFifo("/watched");
    return root.path("/watched");
}

TEST_F(UsbResetterProgram, OneWriteOneResetAndAnIdleWait) {
    Watcher watcher(mRoot, fifo);
    const int writer = openWriter(mRoot.path("/watched"));
    ASSERT_GE(writer, 0);
    for (size_t resets = 1; resets <= 2; ++resets) {
        ASSERT_EQ(3, write(writer, "go\n", 3));
        ASSERT_TRUE(watcher.waitForResets(resets)) << resets;
    }
    // The writer leaves: the program must wait again, not spin on the hang-up.
    close(writer);
    const pid_t pid = watcher.child().pid();
    const auto cpu0 = cpuTime(pid);
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto cpu = cpuTime(pid) - cpu0;
    const auto wall = std::chrono::steady_clock::now() - wall0;

    watcher.child().kill(SIGTERM);
    ASSERT_TRUE(watcher.child().wait(std::chrono::seconds(10)));
    const cvtest::ChildResult result = watcher.child().result();
    EXPECT_EQ(SIGTERM, result.signal);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("", result.err);
    const std::vector<uint32_t> openedForWritingTwice = {IN_OPEN, IN_CLOSE_WRITE, IN_OPEN,
                                                         IN_CLOSE_WRITE};
    EXPECT_EQ(openedForWritingTwice, watcher.events()["004"]);
    EXPECT_EQ(0u, watcher.events().count("001"));
    EXPECT_LT(cpu * 100, wall) << cpu.count() << " ms of CPU";
}

// A terminal line never becomes the controlling terminal of the service: ^C typed on it sends
// no signal, and its hang-up ends the program with status 1 (the line no longer opens).
TEST_F(UsbResetterProgram, ATerminalLineNeverControlsTheServiceWatchingIt) {
    constexpr char kLine[] = "/dev/ttyS1";
    auto line = std::make_unique<cvtest::FakeSerialLine>(mRoot, kLine);
    Watcher watcher(
            mRoot, [&](const cvtest::DeviceRoot& root) { return root.path(kLine); }, true);
    line->send({'a', '\n'});
    ASSERT_TRUE(watcher.waitForResets(1));
    EXPECT_FALSE(line->isControllingTerminal());
    line->send({0x03});
    EXPECT_FALSE(watcher.child().wait(std::chrono::milliseconds(500))) << "ended by ^C";
    line->send({'b', '\n'});
    ASSERT_TRUE(watcher.waitForResets(2));

    line.reset(); // the far end hangs up
    ASSERT_TRUE(watcher.child().wait(std::chrono::seconds(10)));
    const cvtest::ChildResult result = watcher.child().result();
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(0, result.signal);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(4u, watcher.events()["004"].size()) << "one reset per line, none for ^C";
}

// Files that bring no input: none is a change. A regular file waits for its change
// notification, also when it took the place of a FIFO while its writer was there; a directory,
// or a device that is at its end at once (/dev/null) or never ends (/dev/zero), is refused.
TEST_F(UsbResetterProgram, FilesThatBringNoInputNeverResetAndCostNoCpu) {
    enum class Replace { kNothing, kByFile, kByDirectory };
    const struct {
        const char* name;
        std::function<std::string(const cvtest::DeviceRoot&)> watched;
        Replace replace;
        std::optional<int> exitCode; // nothing: still waiting
    } cases[] = {
            {"regular-file",
             [](const cvtest::DeviceRoot& root) {
                 root.write("/watched", "1\n");
                 return root.path("/watched");
             },
             Replace::kNothing, std::nullopt},
            {"fifo-then-file", fifo, Replace::kByFile, std::nullopt},
            {"fifo-then-directory", fifo, Replace::kByDirectory, 1},
            {"dev-null", [](const cvtest::DeviceRoot&) { return std::string("/dev/null"); },
             Replace::kNothing, 1},
            {"dev-zero", [](const cvtest::DeviceRoot&) { return std::string("/dev/zero"); },
             Replace::kNothing, 1},
            {"directory",
             [](const cvtest::DeviceRoot& root) {
                 root.makeDir("/watched");
                 return root.path("/watched");
             },
             Replace::kNothing, 1},
    };
    // All watchers run at once, measured over one window.
    std::vector<std::unique_ptr<Watcher>> watchers;
    for (const auto& c : cases) {
        watchers.push_back(std::make_unique<Watcher>(mRoot.subRoot(c.name), c.watched));
        if (c.replace == Replace::kNothing) continue;
        // The path is replaced while a writer has the FIFO open; then the writer leaves.
        const cvtest::DeviceRoot& root = watchers.back()->root();
        const int writer = openWriter(root.path("/watched"));
        ASSERT_GE(writer, 0) << c.name;
        root.remove("/watched");
        if (c.replace == Replace::kByFile) {
            root.write("/watched", "1\n");
        } else {
            root.makeDir("/watched");
        }
        close(writer);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].exitCode)
            watchers[i]->child().wait(std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()));
    }
    // Past the start-up of those still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::vector<std::optional<std::chrono::milliseconds>> cpu0(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (watchers[i]->child().pid() > 0) cpu0[i] = cpuTime(watchers[i]->child().pid());
    }
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto wall = std::chrono::steady_clock::now() - wall0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        cvtest::Child& child = watchers[i]->child();
        if (cpu0[i]) {
            const auto cpu = cpuTime(child.pid()) - *cpu0[i];
            EXPECT_LT(cpu * 100, wall) << cpu.count() << " ms of CPU";
        }
        EXPECT_TRUE(watchers[i]->events().empty()) << watchers[i]->events().size();
        if (child.pid() > 0) child.kill(SIGTERM);
        ASSERT_TRUE(child.wait(std::chrono::seconds(10)));
        const cvtest::ChildResult result = child.result();
        if (cases[i].exitCode) {
            EXPECT_EQ(*cases[i].exitCode, result.exitCode);
        } else {
            EXPECT_EQ(SIGTERM, result.signal);
        }
        EXPECT_EQ("", result.out);
        EXPECT_EQ("", result.err);
    }
}

} // namespace
