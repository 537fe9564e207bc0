// Class-wide registration state of the accelerometer and gyroscope drivers: one enable bit
// and one requested period per what, the hardware period in force and the decimation factors
// derived from them. Guarded by `mutex`; taken fusion, then gyroscope, then accelerometer.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <mutex>

template <size_t N>
struct MotionRegistrations {
    std::mutex mutex;
    // guarded by mutex
    int mEnabled = 0;
    int64_t setDelayBuffer[N] = {};   // ms, 0 = no request
    int64_t writeDelayBuffer[N] = {}; // the requests of the enabled whats
    int64_t delayms = 0;              // hardware period in force, 0 before the first write
    int32_t DecimationBuffer[N] = {};
    int current_fullscale = 0;

    bool enabled(int what) const { return (mEnabled & (1 << what)) != 0; }

    // The smallest non-zero request of the enabled whats (0 if none).
    int64_t minRequestLocked() {
        int64_t min = 0;
        for (size_t i = 0; i < N; ++i) {
            writeDelayBuffer[i] = enabled(static_cast<int>(i)) ? setDelayBuffer[i] : 0;
            if (writeDelayBuffer[i] != 0 && (min == 0 || writeDelayBuffer[i] < min))
                min = writeDelayBuffer[i];
        }
        return min;
    }

    // Each what lets through every factor-th hardware sample.
    void updateDecimationLocked() {
        for (size_t i = 0; i < N; ++i) {
            DecimationBuffer[i] =
                    delayms == 0 ? 0 : static_cast<int32_t>(writeDelayBuffer[i] / delayms);
        }
    }
};

// A period request in ms: ns truncated; negative ones (the fusion driver's release) become 0,
// "no request". False for periods below 1 ms, which are ignored.
inline bool requestedPeriodMs(int64_t ns, int64_t* ms) {
    *ms = ns / 1000000;
    if (*ms == 0) return false;
    if (*ms < 0) *ms = 0;
    return true;
}
