// Start-up and the modem shutdown signal: handed off to the adaptation's own thread.
#include <signal.h>
#include <stdint.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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
