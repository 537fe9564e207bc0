// Start-up and the modem shutdown signal: handed off to the adaptation's own thread.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cvtest/child.h"
#include "cvtest/simulated_modem.h"
#include "cvtest/symbols.h"
#include "rha.h"
#include "rha_fixture.h"
#include "shutdown_handoff.h"

namespace rha::test {
namespace {

using namespace std::chrono_literals;

void noCallback(int) {}

TEST_F(RhaTest, InitTracesTheCallbackSetsStatusZeroAndInstallsTheHandler) {
    mRoot.setProperty(kStatus, "1");
    RHA_InitEx(noCallback);
    char address[16];
    snprintf(address, sizeof(address), "%x",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(&noCallback)));
    EXPECT_THAT(info(), testing::ElementsAre(std::string("Called: RHA_InitEx(") + address + ")",
                                             "RHA shutdown handler, signum: 18, pid: " +
                                                     std::to_string(getpid()) + ", res:OK"));
    EXPECT_EQ(mRoot.property(kStatus), "0");
    struct sigaction action = {};
    ASSERT_EQ(sigaction(SIGCONT, nullptr, &action), 0);
    EXPECT_NE(action.sa_handler, SIG_DFL);
    EXPECT_TRUE(action.sa_flags & SA_RESTART);
}

TEST_F(RhaTest, UnwritablePropertyStoreIsTracedAndInitGoesOn) {
    mRoot.write("/data/property", "not a folder");
    RHA_InitEx(noCallback);
    const std::vector<std::string> texts = info();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_THAT(texts[1], testing::StartsWith("error setting ril.rha.status to 0 due to "));
    EXPECT_THAT(texts[2], testing::EndsWith("res:OK"));
}

class ShutdownSignal : public RhaTest {
  protected:
    void startPoweredOn() {
        mLayer.start();
        mLayer.runOnControlThread([this] { mLayer.powerOn(); });
        ASSERT_EQ(mRoot.property(kStatus), "1");
    }
    cvtest::SimulatedModem mModem{mRoot, cvtest::ModemScript{}};
};

TEST_F(ShutdownSignal, SignalBeforeInitDoesNothing) {
    raise(SIGCONT);
    startPoweredOn();
    EXPECT_FALSE(mLayer.waitForShutdowns(1, 200ms));
    EXPECT_TRUE(mLayer.atCommands().empty());
    EXPECT_EQ(mRoot.property(kStatus), "1");
}

TEST_F(ShutdownSignal, EachSignalRunsTheCallbackOnTheAdaptationsThread) {
    startPoweredOn();
    raise(SIGCONT); // taken by this thread, which has the signal unblocked
    ASSERT_TRUE(mLayer.waitForShutdowns(1, 10s));
    EXPECT_EQ(mRoot.property(kStatus), "0");
    EXPECT_EQ(RHA_IsRadioPwrOn(), 0);
    EXPECT_EQ(mLayer.atCommands(), std::vector<std::string>{"AT+CPWROFF"});

    // Now interrupt the control thread.
    pthread_kill(mLayer.controlThread(), SIGCONT);
    ASSERT_TRUE(mLayer.waitForShutdowns(2, 10s));
    const std::vector<cvtest::ShutdownRun> runs = mLayer.shutdownRuns();
    ASSERT_EQ(runs.size(), 2u);
    for (const cvtest::ShutdownRun& run : runs) {
        EXPECT_EQ(run.argument, 0);
        EXPECT_TRUE(pthread_equal(run.thread, shutdownThread()));
        EXPECT_FALSE(pthread_equal(run.thread, pthread_self()));
        EXPECT_FALSE(pthread_equal(run.thread, mLayer.controlThread()));
    }
    EXPECT_FALSE(mLayer.waitForShutdowns(3, 100ms)) << "one run per signal";
}

std::atomic<int> gRuns{0};
void countRun(int) {
    ++gRuns;
}

TEST_F(RhaTest, ANullCallbackReplacesTheKeptOne) {
    RHA_InitEx(countRun);
    raise(SIGCONT);
    for (int i = 0; i < 1000 && gRuns == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(gRuns, 1);
    RHA_InitEx(nullptr);
    raise(SIGCONT);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(gRuns, 1);
}

// Open descriptors of this process.
std::set<int> openFds() {
    std::set<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') fds.insert(atoi(entry->d_name));
    }
    fds.erase(dirfd(dir));
    closedir(dir);
    return fds;
}

std::promise<void> gBusy;
std::shared_future<void> gRelease;
void busyCallback(int) {
    if (gRuns++ == 0) {
        // A share of its own: the thread may still be inside the wait when the process exits.
        const std::shared_future<void> release = gRelease;
        gBusy.set_value();
        release.wait();
    }
}

// While the callback is busy, the pipe to its thread fills up: the handler must neither block
// nor leave errno changed when its write fails.
TEST_F(RhaTest, AFloodOfSignalsWhileTheCallbackIsBusyNeverBlocksNorChangesErrno) {
    std::promise<void> release;
    gRelease = release.get_future().share();
    const std::set<int> before = openFds();
    RHA_InitEx(busyCallback);
    // The hand-off pipe's write end, opened by the first start; shrunk to one page.
    int writeEnd = -1;
    for (int fd : openFds()) {
        struct stat st;
        if (before.count(fd) == 0 && fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) &&
            (fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY)
            writeEnd = fd;
    }
    ASSERT_GE(writeEnd, 0);
    const int capacity = fcntl(writeEnd, F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    raise(SIGCONT);
    ASSERT_EQ(gBusy.get_future().wait_for(10s), std::future_status::ready);

    std::promise<int> flooded;
    std::thread flood([&flooded, capacity] {
        int errnoChanged = 0;
        for (int i = 0; i < capacity + 100; ++i) {
            errno = EDOM;
            raise(SIGCONT);
            errnoChanged += errno != EDOM;
        }
        flooded.set_value(errnoChanged);
    });
    std::future<int> changed = flooded.get_future();
    const bool done = changed.wait_for(10s) == std::future_status::ready;
    release.set_value();
    flood.join();
    EXPECT_TRUE(done) << "a signal blocked in the handler";
    EXPECT_EQ(changed.get(), 0) << "signals that changed errno";
}

// The thread that runs the callback has every signal blocked, as one whose mask is full.
sigset_t gCallbackMask;
std::atomic<bool> gMaskTaken{false};
void takeMask(int) {
    pthread_sigmask(SIG_BLOCK, nullptr, &gCallbackMask);
    gMaskTaken = true;
}

TEST_F(RhaTest, TheHandOffThreadBlocksEverySignal) {
    sigset_t all;
    sigset_t full;
    sigfillset(&all);
    std::thread([&] {
        pthread_sigmask(SIG_SETMASK, &all, nullptr);
        pthread_sigmask(SIG_BLOCK, nullptr, &full);
    }).join();
    RHA_InitEx(takeMask);
    raise(SIGCONT);
    for (int i = 0; i < 1000 && !gMaskTaken; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(gMaskTaken);
    EXPECT_TRUE(sigismember(&gCallbackMask, SIGCONT));
    for (int signo = 1; signo <= SIGRTMAX; ++signo)
        EXPECT_EQ(sigismember(&full, signo), sigismember(&gCallbackMask, signo)) << signo;
}

// The staged library under a radio layer of its own, which unloads it once started: the
// handler and its thread stay, so the signal still runs the callback.
TEST(RhaLibrary, StaysLoadedOnceItsSignalHandlerIsInstalled) {
    cvtest::DeviceRoot root;
    const cvtest::ChildResult result =
            cvtest::runChild({RHA_UNLOAD_HOST, cvtest::stagedPath("system/lib/librha.so")},
                             {{"CV_DEVICE_ROOT", root.dir()}});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "callback 0\n");
}

double threadCpuSeconds(pthread_t thread) {
    clockid_t clock;
    EXPECT_EQ(pthread_getcpuclockid(thread, &clock), 0);
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A property of the blocked thread, not a timing test: it must not spin while it waits.
TEST_F(RhaTest, HandOffThreadUsesNoCpuWhileWaiting) {
    RHA_InitEx(noCallback);
    const pthread_t thread = shutdownThread();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds(thread);
    std::this_thread::sleep_for(2s);
    const double cpu = threadCpuSeconds(thread) - cpuStart;
    const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(cpu / wall, 0.01) << cpu << " s of CPU in " << wall << " s";
}

} // namespace
} // namespace rha::test
