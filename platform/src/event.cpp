/*
 * Auto-reset and manual-reset events, with a wait that takes any one or all of several events,
 * under an optional millisecond timeout on the monotonic clock. Setting an event broadcasts to
 * every waiter, and each waiter rechecks its own events under the lock; resetting wakes no one.
 * The wait that takes an auto-reset event clears it, so one set of such an event satisfies one
 * waiter. A wait-all takes its events only when all of them are set at the same moment.
 */
#include "cv/event.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <new>

#include "cv/export.h"

// One lock and one condition for all events: a wait on several events then sees their states
// together, and every change wakes every waiter to look again.
struct cv_event {
    bool manualReset;
    bool signalled; // guarded by gLock
};

namespace {

pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;

pthread_cond_t* changed() {
    static pthread_cond_t* cond = [] {
        static pthread_cond_t c;
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        // Timed waits use CLOCK_MONOTONIC to match deadlineAfter, so wall-clock changes do not
        // move them.
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&c, &attr);
        pthread_condattr_destroy(&attr);
        return &c;
    }();
    return cond;
}

// Now 5.8 s plus 300 ms gives 5 s and 1.1e9 ns, carried to 6.1 s.
timespec deadlineAfter(uint32_t ms) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += static_cast<time_t>(ms / 1000u);
    ts.tv_nsec += static_cast<long>(ms % 1000u) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_nsec -= 1000000000L;
        ++ts.tv_sec;
    }
    return ts;
}

// Takes the events when the wait is satisfied; true then.
bool takeLocked(cv_event* const* events, size_t count, bool waitAll, size_t* index) {
    // first equal to count means no set event has been found yet.
    size_t first = count;
    size_t set = 0;
    for (size_t i = 0; i < count; ++i) {
        if (events[i]->signalled) {
            ++set;
            if (first == count) first = i;
        }
    }
    // A wait-any with nothing set, or a wait-all missing any one event, takes nothing.
    if (waitAll ? set != count : set == 0) return false;
    if (waitAll) {
        for (size_t i = 0; i < count; ++i) {
            if (!events[i]->manualReset) events[i]->signalled = false;
        }
    } else {
        // Wait-any takes only the lowest-index set event, leaving the others set; index is written
        // only on success.
        if (!events[first]->manualReset) events[first]->signalled = false;
        if (index != nullptr) *index = first;
    }
    return true;
}

} // namespace

extern "C" CV_EXPORT cv_event* cv_event_create(int manual_reset, int initially_set) {
    changed(); // the condition exists before anyone waits
    // Null when allocation fails.
    return new (std::nothrow) cv_event{manual_reset != 0, initially_set != 0};
}

extern "C" CV_EXPORT void cv_event_destroy(cv_event* event) {
    delete event;
}

namespace {

int setState(cv_event* event, bool signalled) {
    if (event == nullptr) return -EINVAL;
    pthread_mutex_lock(&gLock);
    event->signalled = signalled;
    // A reset cannot satisfy a wait, so it wakes no one.
    if (signalled) pthread_cond_broadcast(changed());
    pthread_mutex_unlock(&gLock);
    return 0;
}

} // namespace

extern "C" CV_EXPORT int cv_event_set(cv_event* event) {
    return setState(event, true);
}

extern "C" CV_EXPORT int cv_event_reset(cv_event* event) {
    return setState(event, false);
}

extern "C" CV_EXPORT int cv_event_wait(cv_event* event, uint32_t timeout_ms) {
    return cv_event_wait_multiple(&event, 1, 0, timeout_ms, nullptr);
}

extern "C" CV_EXPORT int cv_event_wait_multiple(cv_event* const* events, size_t count, int wait_all,
                                                uint32_t timeout_ms, size_t* index) {
    if (events == nullptr || count == 0) return -EINVAL;
    for (size_t i = 0; i < count; ++i) {
        if (events[i] == nullptr) return -EINVAL;
    }
    // Computed before the lock is taken, so the timeout counts from the call.
    const timespec deadline = deadlineAfter(timeout_ms);
    int result = 0;
    pthread_mutex_lock(&gLock);
    // Loops because a broadcast wakes every waiter, including those whose events are still unset,
    // and waits can also wake spuriously.
    while (!takeLocked(events, count, wait_all != 0, index)) {
        // An infinite wait has no deadline, and a zero timeout only checks once.
        if (timeout_ms == CV_EVENT_INFINITE) {
            pthread_cond_wait(changed(), &gLock);
        } else if (timeout_ms == 0 ||
                   pthread_cond_timedwait(changed(), &gLock, &deadline) == ETIMEDOUT) {
            // One last look: a set may have come with the time-out.
            if (!takeLocked(events, count, wait_all != 0, index)) result = -ETIMEDOUT;
            break;
        }
    }
    pthread_mutex_unlock(&gLock);
    // 0 when the wait was satisfied, otherwise -ETIMEDOUT.
    return result;
}
