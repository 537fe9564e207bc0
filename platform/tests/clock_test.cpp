/*
 * Tests the platform clock in virtual mode and real mode; in virtual mode, sleeps and timed-out
 * waits move cv_clock_now_ns forward by the full amount at once. A child started with
 * CV_VIRTUAL_CLOCK=1 runs clock_probe's hour-long sleep in virtual time. Each virtual test turns
 * virtual mode off at its end.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cv/clock.h"
#include "cvtest/child.h"

TEST(Clock, VirtualSleepAdvancesTimeAtOnce) {
    cv_clock_set_virtual(1);
    const uint64_t start = cv_clock_now_ns();
    cv_sleep_ms(60 * 1000);
    cv_sleep_us(5);
    // 60,000 ms is 60,000,000,000 ns, plus 5 µs (5,000 ns), gives 60,000,005,000.
    EXPECT_EQ(start + 60000005000u, cv_clock_now_ns());
    cv_clock_set_virtual(0);
}

TEST(Clock, RealSleepWaits) {
    const uint64_t start = cv_clock_now_ns();
    cv_sleep_ms(2);
    EXPECT_GE(cv_clock_now_ns() - start, 2000000u);
}

// A connected socket pair: ends[0] is waited on, ends[1] writes to it.
struct SocketPair {
    int ends[2] = {-1, -1};
    SocketPair() { EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends)); }
    ~SocketPair() {
        for (int fd : ends)
            if (fd >= 0) close(fd);
    }
    void closeWriter() {
        close(ends[1]);
        ends[1] = -1;
    }
};

TEST(Clock, VirtualWaitForReadingPassesTheTimeAtOnce) {
    SocketPair pair;
    cv_clock_set_virtual(1);
    const uint64_t start = cv_clock_now_ns();
    // Nothing was written, so the wait times out with 0 after its 30,000 ms, which is
    // 30,000,000,000 ns.
    EXPECT_EQ(0, cv_wait_readable(pair.ends[0], 30000));
    EXPECT_EQ(start + 30000000000u, cv_clock_now_ns());
    ASSERT_EQ(1, write(pair.ends[1], "x", 1));
    EXPECT_EQ(1, cv_wait_readable(pair.ends[0], 30000));
    EXPECT_EQ(start + 30000000000u, cv_clock_now_ns()); // ready: no time passes
    cv_clock_set_virtual(0);
}

TEST(Clock, VirtualWaitForWritingPassesTheTimeAtOnceWhileTheBufferIsFull) {
    SocketPair pair;
    char block[4096] = {};
    // Sends until the non-blocking send fails, which leaves the socket's buffer full.
    while (send(pair.ends[0], block, sizeof(block), MSG_DONTWAIT) > 0) {
    }
    cv_clock_set_virtual(1);
    const uint64_t start = cv_clock_now_ns();
    EXPECT_EQ(0, cv_wait_writable(pair.ends[0], 30000));
    EXPECT_EQ(start + 30000000000u, cv_clock_now_ns());
    // Draining the other end makes room, so the next wait succeeds without time passing.
    while (recv(pair.ends[1], block, sizeof(block), MSG_DONTWAIT) > 0) {
    }
    EXPECT_EQ(1, cv_wait_writable(pair.ends[0], 30000));
    EXPECT_EQ(start + 30000000000u, cv_clock_now_ns());
    cv_clock_set_virtual(0);
}

TEST(Clock, RealWaitForReading) {
    SocketPair pair;
    const uint64_t start = cv_clock_now_ns();
    EXPECT_EQ(0, cv_wait_readable(pair.ends[0], 20));
    EXPECT_GE(cv_clock_now_ns() - start, 20000000u);
    // Closing the writer makes end of stream readable on ends[0].
    pair.closeWriter(); // the end of the stream can be read
    EXPECT_EQ(1, cv_wait_readable(pair.ends[0], 60000));
}

TEST(Clock, ProgramStartedWithVirtualClockSleepsInVirtualTime) {
    const cvtest::ChildResult child =
            cvtest::runChild({CLOCK_PROBE}, {{"CV_VIRTUAL_CLOCK", "1"}}, std::chrono::seconds(60));
    EXPECT_EQ(0, child.exitCode) << child.err;
    // 3,600 × 1,000 ms is 3,600,000,000,000 ns, printed whole.
    EXPECT_EQ("3600000000000\n", child.out);
}
