/*
 * Sleeping, current time and descriptor waits, each running either on the real monotonic clock or,
 * when the virtual clock is on, on a shared counter that is advanced instead of blocking. In
 * virtual mode a sleep adds its duration to the counter at once. A wait that finds the descriptor
 * not ready adds its whole timeout and returns, so virtual time moves only when callers sleep or
 * time out. Turning the mode on seeds the counter from the real clock, so time read across that
 * switch does not go backward.
 */
#include "cv/clock.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include "cv/export.h"

namespace {

uint64_t realNowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

struct VirtualClock {
    std::atomic<bool> on;
    std::atomic<uint64_t> nowNs;
};

// A process started with CV_VIRTUAL_CLOCK=1 runs on the virtual clock from its first call;
// the variable is read once per process.
VirtualClock& virtualClock() {
    static VirtualClock clock = [] {
        const char* env = getenv("CV_VIRTUAL_CLOCK");
        const bool on = env != nullptr && strcmp(env, "1") == 0;
        return VirtualClock{{on}, {on ? realNowNs() : 0}};
    }();
    return clock;
}

} // namespace

extern "C" CV_EXPORT void cv_sleep_us(uint64_t us) {
    VirtualClock& clock = virtualClock();
    if (clock.on) {
        // No blocking: cv_sleep_us(1500) adds 1 500 000 ns to the counter.
        clock.nowNs += us * 1000u;
        return;
    }
    timespec left{static_cast<time_t>(us / 1000000u), static_cast<long>(us % 1000000u) * 1000};
    // After a signal, nanosleep has written the remaining time back into left, and the loop sleeps
    // for only that remainder.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

extern "C" CV_EXPORT void cv_sleep_ms(uint64_t ms) {
    cv_sleep_us(ms * 1000u);
}

extern "C" CV_EXPORT uint64_t cv_clock_now_ns(void) {
    VirtualClock& clock = virtualClock();
    return clock.on ? clock.nowNs.load() : realNowNs();
}

namespace {

// Waits up to `timeoutMs` for `events` on `fd`, as cv_wait_readable describes.
int waitFor(int fd, short events, uint64_t timeoutMs) {
    VirtualClock& clock = virtualClock();
    pollfd entry{fd, events, 0};
    if (clock.on) {
        // A zero-timeout poll checks readiness once; the full timeout is added only when nothing
        // is ready, and errors give -1.
        const int ready = poll(&entry, 1, 0);
        if (ready == 0) clock.nowNs += timeoutMs * 1000000u;
        return ready < 0 ? -1 : ready;
    }
    const uint64_t deadline = realNowNs() + timeoutMs * 1000000u;
    for (;;) {
        const uint64_t now = realNowNs();
        // Rounds up to whole milliseconds so poll does not return before the deadline: 1.2 ms left
        // gives 2.
        const uint64_t leftMs = now < deadline ? (deadline - now + 999999u) / 1000000u : 0;
        const int ready =
                poll(&entry, 1, leftMs > INT32_MAX ? INT32_MAX : static_cast<int>(leftMs));
        if (ready > 0) return 1;
        if (ready < 0 && errno != EINTR) return -1;
        // Interrupted or early zero returns go round again until the deadline has passed.
        if (ready == 0 && realNowNs() >= deadline) return 0;
    }
}

} // namespace

extern "C" CV_EXPORT int cv_wait_readable(int fd, uint64_t timeout_ms) {
    return waitFor(fd, POLLIN, timeout_ms);
}

extern "C" CV_EXPORT int cv_wait_writable(int fd, uint64_t timeout_ms) {
    return waitFor(fd, POLLOUT, timeout_ms);
}

extern "C" CV_EXPORT void cv_clock_set_virtual(int on) {
    VirtualClock& clock = virtualClock();
    // The counter is seeded before the flag goes on, and turning the mode on while it is already
    // on keeps the current counter.
    if (on && !clock.on) clock.nowNs = realNowNs();
    clock.on = on != 0;
}
