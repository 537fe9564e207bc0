// Software blinking: a blink thread per LED switches it on and off, a time-out thread per
// instance switches it off when a timed blink has had its time.
#include "emulated_led_engine.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include <log/log.h>

#include "devicelib_internal.h"

namespace devicelib {

namespace {

constexpr int kMinPhaseMs = 20;

void initMonotonicCond(pthread_cond_t* cond) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
}

} // namespace

int EmulatedLedEngine::blink(int id, int count, int onMs, int offMs, int colour) {
    ALOG(LOG_DEBUG, mConfig.tag, ">>blink_led id %d, count %d, ONms %d, OFFms %d, colorARGB 0x%X",
         id, count, onMs, offMs, static_cast<unsigned>(colour));
    if (!validId(id) || onMs < kMinPhaseMs || offMs < kMinPhaseMs) {
        ALOG(LOG_ERROR, mConfig.tag,
             ">>blink_led returned with error due to wrong id|ON < 20|OFF < 20");
        return -19;
    }
    initOnce();
    pthread_mutex_lock(&mTimeoutLock);
    LedTime deadline;
    if (count > 0) {
        // At most (2^31 - 1) * (2^32 - 2) ms: fits in 64 bits.
        const int64_t spanMs = static_cast<int64_t>(count) *
                               (static_cast<int64_t>(onMs) + static_cast<int64_t>(offMs));
        deadline = addMs(ledNow(), spanMs);
        if (isPending(mDeadlines[id]) && isEarlier(deadline, mDeadlines[id])) {
            ALOG(LOG_ERROR, mConfig.tag,
                 ">>blink_led timeout is set & desired timeout is < current");
            pthread_mutex_unlock(&mTimeoutLock);
            return -16;
        }
    } else if (count == -1) {
        ALOG(LOG_DEBUG, mConfig.tag, ">>blink_led count -1 to the infinity and beyond");
    } else {
        ALOG(LOG_ERROR, mConfig.tag,
             ">>blink_led count param is negative and not -1 returning with error");
        pthread_mutex_unlock(&mTimeoutLock);
        return -22;
    }
    pthread_cond_signal(&mTimeoutCond);
    const int result = set_led_mode(id, 1, count, onMs, offMs, colour);
    mDeadlines[id] = deadline;
    pthread_mutex_unlock(&mTimeoutLock);
    return result;
}

int EmulatedLedEngine::set(int id, int colour) {
    ALOG(LOG_DEBUG, mConfig.tag, ">>set_led id %d, colorARGB 0x%X", id,
         static_cast<unsigned>(colour));
    if (!validId(id)) {
        ALOG(LOG_ERROR, mConfig.tag, ">>set_led returned with error due to wrong id");
        return -19;
    }
    initOnce();
    pthread_mutex_lock(&mTimeoutLock);
    // A pending deadline stays: the time-out thread switches the LED off once more.
    const int result = set_led_mode(id, 0, 0, 0, 0, colour);
    pthread_mutex_unlock(&mTimeoutLock);
    return result;
}

void EmulatedLedEngine::initOnce() {
    std::call_once(mInitOnce, [this] { init(); });
}

void EmulatedLedEngine::init() {
    initMonotonicCond(&mTimeoutCond);
    const size_t n = static_cast<size_t>(mConfig.ledCount);
    *mConfig.threads = new pthread_t[n](); // 0: no thread
    *mConfig.active = new int[n]();
    *mConfig.conds = new pthread_cond_t[n];
    for (size_t i = 0; i < n; ++i)
        initMonotonicCond(&(*mConfig.conds)[i]);

    // Started last, once everything it uses exists; it never ends.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Should it fail, timed blinks still end by themselves; only the final switch-off and the
    // collection of their threads wait for the next request of the LED.
    pthread_t thread;
    pthread_create(&thread, &attr, led_timeout_thread, this);
    pthread_attr_destroy(&attr);
}

// Called with mTimeoutLock held, so mode changes never overlap.
int EmulatedLedEngine::set_led_mode(int id, int blink, int count, int on, int off, int colour) {
    ALOG(LOG_DEBUG, mConfig.tag,
         "set_led_mode requested id %d, blink %d, count %d, ONms %d, OFFms %d, colorARGB 0x%X", id,
         blink, count, on, off, static_cast<unsigned>(colour));
    pthread_mutex_lock(mConfig.blinkLock);
    ALOG(LOG_DEBUG, mConfig.tag,
         colour != 0 ? "set_led_mode %d requested ON" : "set_led_mode %d requested OFF", id);
    activeFlag(id) = colour != 0 ? 1 : 0;
    if (blink && activeFlag(id)) {
        ALOG(LOG_DEBUG, mConfig.tag, "set_led_mode %d blink & ON", id);
        if (blinkThread(id) != 0) {
            ALOG(LOG_DEBUG, mConfig.tag,
                 "set_led_mode %d an existing thread is blinking, stopping it", id);
            activeFlag(id) = 0;
            pthread_mutex_unlock(mConfig.blinkLock);
            stop_blink_thread(id);
            pthread_mutex_lock(mConfig.blinkLock);
            activeFlag(id) = 1;
        }
        std::unique_ptr<BlinkParams> params(new (std::nothrow)
                                                    BlinkParams{this, on, off, count, id});
        if (!params) {
            ALOG(LOG_ERROR, mConfig.tag, "set_led_mode: error in malloc");
            pthread_mutex_unlock(mConfig.blinkLock);
            return ENOMEM;
        }
        ALOG(LOG_DEBUG, mConfig.tag, "set_led_mode creating dedicated thread for id %d", id);
        pthread_t thread;
        const int error = pthread_create(&thread, nullptr, blink_function, params.get());
        if (error != 0) {
            ALOG(LOG_ERROR, mConfig.tag, "set_led_mode: cannot create thread");
            pthread_mutex_unlock(mConfig.blinkLock);
            return error;
        }
        params.release(); // the blink thread owns it now
        blinkThread(id) = thread;
    }
    const int steady = activeFlag(id);
    const bool stop = blinkThread(id) != 0 && steady == 0;
    pthread_mutex_unlock(mConfig.blinkLock);

    if (stop) {
        ALOG(LOG_DEBUG, mConfig.tag, "set_led_mode %d stopping current running thread", id);
        stop_blink_thread(id);
    }
    return write_int_led(id, steady);
}

// The LED's active flag is 0, so the thread leaves at its next look; a thread that has ended
// by itself is only collected.
void EmulatedLedEngine::stop_blink_thread(int id) {
    pthread_cond_signal(wakeCond(id));
    const int error = pthread_join(blinkThread(id), nullptr);
    if (error != 0) ALOG(LOG_ERROR, mConfig.tag, "set_led_mode: join failed %d", error);
    blinkThread(id) = 0;
}

int EmulatedLedEngine::write_int_led(int id, int value) {
    const char* text = value > 0 ? mConfig.onText : mConfig.offText;
    int result = 0;
    for (size_t i = 0; i < mConfig.nodeCount; ++i) {
        const LedNode& row = mConfig.nodes[i];
        if (row.led != id) continue;
        char path[PATH_MAX];
        const int n = snprintf(path, sizeof(path), "%s/%s", *mConfig.basePath, row.node);
        if (n < 0 || static_cast<size_t>(n) >= sizeof(path) ||
            writeNode(path, text, strlen(text)) != 0) {
            ALOG(LOG_ERROR, mConfig.tag, "write_int_led error %s", row.node);
            result = -1;
        }
    }
    return result;
}

// Waits one blink phase with the blink lock held: until `ms` have passed, or until the LED is
// stopped. Spurious wake-ups do not end the phase early.
void EmulatedLedEngine::waitPhaseLocked(int id, int ms) {
    const LedTime end = addMs(ledNow(), ms);
    const timespec until = toTimespec(end);
    while (activeFlag(id) == 1 && isEarlier(ledNow(), end)) {
        pthread_cond_timedwait(wakeCond(id), mConfig.blinkLock, &until);
    }
}

void EmulatedLedEngine::runBlink(const BlinkParams& p) {
    pthread_mutex_lock(mConfig.blinkLock);
    int finished = 0; // on-phases done
    while (activeFlag(p.id) == 1 && finished != p.count) {
        ALOG(LOG_DEBUG, mConfig.tag, "%s for led %d going to sleep for ON ms %d", mConfig.blinkName,
             p.id, p.on);
        waitPhaseLocked(p.id, p.on);
        write_int_led(p.id, 0);
        if (finished < INT_MAX) ++finished;
        if (activeFlag(p.id) == 0 || finished == p.count) {
            ALOG(LOG_DEBUG, mConfig.tag, "%s %d now break", mConfig.blinkName, p.id);
            break;
        }
        ALOG(LOG_DEBUG, mConfig.tag, "%s for led %d going to sleep for OFF ms %d",
             mConfig.blinkName, p.id, p.off);
        waitPhaseLocked(p.id, p.off);
        write_int_led(p.id, 1);
    }
    pthread_mutex_unlock(mConfig.blinkLock);
    ALOG(LOG_DEBUG, mConfig.tag, "%s %d finished", mConfig.blinkName, p.id);
}

void* EmulatedLedEngine::blink_function(void* arg) {
    const std::unique_ptr<BlinkParams> params(static_cast<BlinkParams*>(arg));
    params->engine->runBlink(*params);
    return nullptr;
}

// The pending LED whose deadline comes first (the lower index on a tie), or -1.
int EmulatedLedEngine::earliestDeadlineLocked() const {
    int earliest = -1;
    for (int id = 0; id < mConfig.ledCount; ++id) {
        if (!isPending(mDeadlines[id])) continue;
        if (earliest < 0 || isEarlier(mDeadlines[id], mDeadlines[earliest])) earliest = id;
    }
    return earliest;
}

// Deadlines are read again after every wake-up: a blink request may have replaced the one
// waited for while this thread waited for the mutex.
void EmulatedLedEngine::runTimeouts() {
    pthread_mutex_lock(&mTimeoutLock);
    for (;;) {
        const int id = earliestDeadlineLocked();
        if (id < 0) {
            pthread_cond_wait(&mTimeoutCond, &mTimeoutLock);
            continue;
        }
        if (isEarlier(ledNow(), mDeadlines[id])) {
            const timespec until = toTimespec(mDeadlines[id]);
            pthread_cond_timedwait(&mTimeoutCond, &mTimeoutLock, &until);
            continue;
        }
        mDeadlines[id] = LedTime{};
        set_led_mode(id, 0, 0, 0, 0, 0);
    }
}

void* EmulatedLedEngine::led_timeout_thread(void* arg) {
    static_cast<EmulatedLedEngine*>(arg)->runTimeouts();
    return nullptr;
}

} // namespace devicelib
