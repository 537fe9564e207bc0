// Times of the emulated LED engine: {seconds, microseconds} on the monotonic clock.
#pragma once

#include <stdint.h>
#include <time.h>

#include <limits>

namespace devicelib {

struct LedTime {
    int64_t sec = 0;
    int64_t usec = 0; // 0 to 999999
};

// A pending deadline of {0, 0} means none.
inline bool isPending(const LedTime& t) {
    return t.sec != 0 || t.usec != 0;
}

inline bool isEarlier(const LedTime& a, const LedTime& b) {
    return a.sec != b.sec ? a.sec < b.sec : a.usec < b.usec;
}

// `t` plus `ms` milliseconds (ms >= 0), microseconds carried into whole seconds.
inline LedTime addMs(const LedTime& t, int64_t ms) {
    LedTime sum{t.sec + ms / 1000, t.usec + (ms % 1000) * 1000};
    if (sum.usec > 999999) {
        sum.sec += 1;
        sum.usec -= 1000000;
    }
    return sum;
}

inline LedTime ledNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return {static_cast<int64_t>(ts.tv_sec), static_cast<int64_t>(ts.tv_nsec / 1000)};
}

// The absolute time of a condition wait on the monotonic clock; a time beyond time_t's range
// (32 bits on the unit) waits until its end.
inline timespec toTimespec(const LedTime& t) {
    constexpr int64_t kMaxSec = std::numeric_limits<time_t>::max();
    if (t.sec >= kMaxSec) return {static_cast<time_t>(kMaxSec), 999999999};
    return {static_cast<time_t>(t.sec), static_cast<long>(t.usec * 1000)};
}

} // namespace devicelib
