#include <gtest/gtest.h>

#include "cv/clock.h"
#include "cvtest/child.h"

TEST(Clock, VirtualSleepAdvancesTimeAtOnce) {
    cv_clock_set_virtual(1);
    const uint64_t start = cv_clock_now_ns();
    cv_sleep_ms(60 * 1000);
    cv_sleep_us(5);
    EXPECT_EQ(start + 60000005000u, cv_clock_now_ns());
    cv_clock_set_virtual(0);
}

TEST(Clock, RealSleepWaits) {
    const uint64_t start = cv_clock_now_ns();
    cv_sleep_ms(2);
    EXPECT_GE(cv_clock_now_ns() - start, 2000000u);
}

TEST(Clock, ProgramStartedWithVirtualClockSleepsInVirtualTime) {
    const cvtest::ChildResult child =
            cvtest::runChild({CLOCK_PROBE}, {{"CV_VIRTUAL_CLOCK", "1"}}, std::chrono::seconds(60));
    EXPECT_EQ(0, child.exitCode) << child.err;
    EXPECT_EQ("3600000000000\n", child.out);
}
