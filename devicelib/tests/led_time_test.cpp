/*
 * Checks the LedTime helpers against fixed cases: addMs must carry whole seconds out of the
 * microseconds, isEarlier orders by seconds and then microseconds, isPending is false only for
 * zero, and toTimespec scales microseconds to nanoseconds and clamps at the end of time_t.
 */
#include <time.h>

#include <limits>

#include <gtest/gtest.h>

#include "led_time.h"

namespace {

using devicelib::LedTime;

struct AddCase {
    LedTime start;
    int64_t ms;
    LedTime sum;
};

TEST(LedTime, AddCarriesMicroseconds) {
    // Each sum carries as in {5, 999999} + 1 ms: 999999 + 1000 = 1000999 us, which gives 6 s and
    // 999 us. The last case adds 2^62 ms, and that times 1000 does not fit in int64_t. Its
    // expected 4611686018427488 s is 100 + 4611686018427387 + 1 carried second, and 27456 us is
    // 123456 + 904000 - 1000000.
    const AddCase cases[] = {
            {{5, 0}, 20, {5, 20000}},
            {{5, 999999}, 1, {6, 999}},
            {{5, 500000}, 1500, {7, 0}},
            {{5, 600000}, 2400, {8, 0}},
            {{5, 600000}, 999, {6, 599000}},
            {{100, 123456}, 4611686018427387904, {4611686018427488, 27456}},
    };
    for (const AddCase& c : cases) {
        const LedTime sum = devicelib::addMs(c.start, c.ms);
        EXPECT_EQ(c.sum.sec, sum.sec) << c.start.sec << "." << c.start.usec << " + " << c.ms;
        EXPECT_EQ(c.sum.usec, sum.usec) << c.start.sec << "." << c.start.usec << " + " << c.ms;
    }
}

TEST(LedTime, OrderAndPending) {
    EXPECT_TRUE(devicelib::isEarlier({5, 999999}, {6, 0}));
    EXPECT_TRUE(devicelib::isEarlier({6, 1}, {6, 2}));
    EXPECT_FALSE(devicelib::isEarlier({6, 2}, {6, 2}));
    EXPECT_FALSE(devicelib::isEarlier({7, 0}, {6, 999999}));
    // Only the all-zero time is not pending; a single microsecond already is.
    EXPECT_FALSE(devicelib::isPending({0, 0}));
    EXPECT_TRUE(devicelib::isPending({0, 1}));
}

TEST(LedTime, WaitTimeSaturatesAtTheEndOfTimeT) {
    const timespec near = devicelib::toTimespec({12, 345678});
    EXPECT_EQ(12, near.tv_sec);
    EXPECT_EQ(345678000, near.tv_nsec);
    // The expected nsec is 999999999, not 5000, so the clamp replaces the whole value with the
    // latest timespec, not just the seconds.
    const timespec far = devicelib::toTimespec({std::numeric_limits<int64_t>::max(), 5});
    EXPECT_EQ(std::numeric_limits<time_t>::max(), far.tv_sec);
    EXPECT_EQ(999999999, far.tv_nsec);
}

} // namespace
