/*
 * Tests the child-process helper against the child_probe program. The environment, resource
 * limits, ignored signals and new-session options reach the child; each output wait matches a text
 * once; kill and wait report the signal. A handle going out of scope kills and reaps its child.
 * runChild collects both streams and the exit status and kills a child past its time limit. One
 * test checks when a session leader takes a terminal it opens as its controlling terminal.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "cvtest/child.h"
#include "cvtest/device_root.h"
#include "cvtest/fake_serial_line.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Child, StartsWithEnvironmentLimitsAndIgnoredSignalsAndEndsOnSignal) {
    cvtest::ChildOptions options;
    options.env = {{"CHILD_PROBE_VALUE", "seven"}};
    // A 150-byte file-size limit, which the probe reports back as fsize=150.
    options.limits = {{RLIMIT_FSIZE, 150}};
    options.ignoredSignals = {SIGXFSZ};
    options.newSession = true;
    cvtest::Child child = cvtest::Child::start({CHILD_PROBE, "wait"}, options);

    ASSERT_TRUE(
            child.waitForOutput("fsize=150 xfsz=ignored value=seven session=leader\n", seconds(30)))
            << child.out() << child.err();
    // A text is matched once: the next wait looks after the previous match.
    EXPECT_FALSE(child.waitForOutput("value=seven", milliseconds(50)));
    // The probe waits for a signal, so a short wait times out.
    EXPECT_FALSE(child.wait(milliseconds(50)));

    child.kill(SIGTERM);
    ASSERT_TRUE(child.wait(seconds(30)));
    const cvtest::ChildResult result = child.result();
    EXPECT_EQ(SIGTERM, result.signal);
    // A child ended by a signal reports exitCode -1 with the signal set.
    EXPECT_EQ(-1, result.exitCode);
}

TEST(Child, ByDefaultStaysInTheTestsSession) {
    cvtest::Child child = cvtest::Child::start({CHILD_PROBE, "wait"});
    EXPECT_TRUE(child.waitForOutput("session=member\n", seconds(30))) << child.out();
}

TEST(Child, ASessionLeaderTakesATerminalItOpensUnlessTheOpenSaysNot) {
    const cvtest::DeviceRoot root;
    const cvtest::FakeSerialLine line(root, "/dev/ttyS1");
    const std::string path = root.path("/dev/ttyS1");
    EXPECT_TRUE(cvtest::takesControllingTerminal([&] {
        open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (!line.isControllingTerminal()) _exit(2); // ends the test with an exception
    }));
    // O_NOCTTY keeps the opened terminal from becoming the controlling terminal.
    EXPECT_FALSE(cvtest::takesControllingTerminal(
            [&] { open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }));
    // Given up when the session's leader ended.
    EXPECT_FALSE(line.isControllingTerminal());
}

TEST(Child, HandleKillsAndReapsAChildStillRunning) {
    pid_t pid = 0;
    {
        cvtest::Child child = cvtest::Child::start({CHILD_PROBE, "wait"});
        ASSERT_TRUE(child.waitForOutput("value=", seconds(30)));
        pid = child.pid();
    }
    // Reaped: the pid is no child of this process any more.
    EXPECT_EQ(-1, waitpid(pid, nullptr, WNOHANG));
    EXPECT_EQ(ECHILD, errno);
}

TEST(RunChild, CollectsBothStreamsAndTheExitStatus) {
    const cvtest::ChildResult result = cvtest::runChild({CHILD_PROBE, "exit", "3"});
    EXPECT_EQ(3, result.exitCode);
    EXPECT_EQ(0, result.signal);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ("out\n", result.out);
    EXPECT_EQ("err\n", result.err);
}

TEST(RunChild, KillsAChildPastItsTimeLimitAndFailsTheTest) {
    cvtest::ChildResult result;
    // Passes only if runChild reports a non-fatal failure containing this text. The 2-second limit
    // is printed as 2000 ms.
    EXPECT_NONFATAL_FAILURE(result = cvtest::runChild({CHILD_PROBE, "wait"}, {}, seconds(2)),
                            "still ran after 2000 ms and was killed");
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(SIGKILL, result.signal);
    // What it wrote before the limit is kept.
    EXPECT_NE(std::string::npos, result.out.find("value=(unset)")) << result.out;
}

} // namespace
