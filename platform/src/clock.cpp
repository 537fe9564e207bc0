#include "cv/clock.h"

#include <errno.h>
#include <time.h>

#include <atomic>
#include "cv/export.h"

namespace {

std::atomic<bool> gVirtual{false};
std::atomic<uint64_t> gVirtualNowNs{0};

uint64_t realNowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

} // namespace

extern "C" CV_EXPORT void cv_sleep_us(uint64_t us) {
    if (gVirtual) {
        gVirtualNowNs += us * 1000u;
        return;
    }
    timespec left{static_cast<time_t>(us / 1000000u), static_cast<long>(us % 1000000u) * 1000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

extern "C" CV_EXPORT void cv_sleep_ms(uint64_t ms) {
    cv_sleep_us(ms * 1000u);
}

extern "C" CV_EXPORT uint64_t cv_clock_now_ns(void) {
    return gVirtual ? gVirtualNowNs.load() : realNowNs();
}

extern "C" CV_EXPORT void cv_clock_set_virtual(int on) {
    if (on && !gVirtual) gVirtualNowNs = realNowNs();
    gVirtual = on != 0;
}
