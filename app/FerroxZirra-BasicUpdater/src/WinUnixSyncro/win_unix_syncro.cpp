#include "WinUnixSyncro/win_unix_syncro.h"

#include <errno.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <log/log.h>

#include "cv/clock.h"

namespace win_unix_syncro {

// One per thread of the layer, shared by every handle of that thread: the thread is joined or
// detached once, whichever handle is waited for or closed.
struct ThreadJoin {
    enum State { kRunning, kJoining, kJoined };

    explicit ThreadJoin(bool c) : created(c) {}

    void setThread(pthread_t t) {
        std::lock_guard<std::mutex> lock(mutex);
        thread = t;
    }

    const bool created; // set in ctor, never changes: made by CreateThread, ours to detach
    // guarded by gJoinLinks: one per handle and per wait in progress, and the thread's own share
    // until it ends
    int shares = 1;
    // guarded by mutex
    std::mutex mutex;
    std::condition_variable ended; // a join attempt has ended
    pthread_t thread{};            // set by the creator and by the thread itself, the same id
    State state = kRunning;
    int waiters = 0;
};

namespace {

// Guards every thread handle's `join` pointer and the shares of every join: a wait takes its
// shares under it, a close takes the handle's share away under it.
std::mutex gJoinLinks;

void addShare(ThreadJoin* join) {
    std::lock_guard<std::mutex> lock(gJoinLinks);
    ++join->shares;
}

// The last share detaches a created thread that nobody joined, then frees the join.
void release(ThreadJoin* join) {
    {
        std::lock_guard<std::mutex> lock(gJoinLinks);
        if (--join->shares != 0) return;
    }
    {
        std::lock_guard<std::mutex> lock(join->mutex);
        if (join->created && join->state == ThreadJoin::kRunning) pthread_detach(join->thread);
    }
    delete join;
}

// The calling thread's join, holding the thread's share: a created thread's from its start,
// another thread's from its first GetCurrentThread. Released when the thread ends.
struct OwnJoin {
    ~OwnJoin() {
        if (join != nullptr) release(std::exchange(join, nullptr));
    }
    ThreadJoin* join = nullptr;
};
thread_local OwnJoin tOwnJoin;

// Shares of the joins of thread handles, all taken at once and held for the length of a wait,
// so that closing any of the handles meanwhile frees and detaches nothing the wait still joins.
class JoinShares {
  public:
    JoinShares(HANDLE* handles, unsigned long count)
        : mJoins(new (std::nothrow) ThreadJoin*[count]), mCount(mJoins != nullptr ? count : 0) {
        std::lock_guard<std::mutex> lock(gJoinLinks);
        for (unsigned long i = 0; i < mCount; ++i) {
            mJoins[i] = handles[i]->join;
            if (mJoins[i] != nullptr) ++mJoins[i]->shares;
        }
    }
    ~JoinShares() {
        for (unsigned long i = 0; i < mCount; ++i) {
            if (mJoins[i] != nullptr) release(mJoins[i]);
        }
    }
    JoinShares(const JoinShares&) = delete;
    JoinShares& operator=(const JoinShares&) = delete;

    bool taken() const { return mJoins != nullptr; }
    unsigned long count() const { return mCount; }
    ThreadJoin* operator[](unsigned long i) const { return mJoins[i]; }

  private:
    const std::unique_ptr<ThreadJoin*[]> mJoins; // set in ctor, never changes
    const unsigned long mCount;                  // set in ctor, never changes
};

bool isKind(HANDLE handle, int kind) {
    return handle != nullptr && handle->kind == kind;
}

uint32_t eventTimeout(unsigned long ms) {
    return ms >= INFINITE ? CV_EVENT_INFINITE : static_cast<uint32_t>(ms);
}

// A handle that takes over one share of `join`.
HANDLE newThreadHandle(pthread_t thread, ThreadJoin* join) {
    auto* handle = new (std::nothrow) W32_handle_;
    if (handle == nullptr) return nullptr;
    handle->kind = kThread;
    handle->thread = thread;
    handle->join = join;
    pthread_mutex_init(&handle->suspend_mutex, nullptr);
    pthread_cond_init(&handle->suspend_cond, nullptr);
    return handle;
}

// The first waiter joins the thread; waiters that come while it joins return when it has
// ended; a thread already joined answers at once. The caller holds a share of `join`.
void joinThread(ThreadJoin* join) {
    if (join == nullptr) return;
    std::unique_lock<std::mutex> lock(join->mutex);
    ++join->waiters;
    if (join->state == ThreadJoin::kRunning) {
        join->state = ThreadJoin::kJoining;
        const pthread_t thread = join->thread;
        lock.unlock();
        const int joined = pthread_join(thread, nullptr);
        lock.lock();
        if (joined != 0) ALOGE("WaitForSingleObject: Win32Thread - pthread_join failed");
        join->state = joined == 0 ? ThreadJoin::kJoined : ThreadJoin::kRunning;
        join->ended.notify_all();
    } else {
        join->ended.wait(lock, [&] { return join->state != ThreadJoin::kJoining; });
    }
    --join->waiters;
}

struct ThreadStart {
    unsigned long (*start)(void*);
    void* parameter;
    ThreadJoin* join; // the thread's share
};

void* runThread(void* arg) {
    const ThreadStart start = *static_cast<ThreadStart*>(arg);
    delete static_cast<ThreadStart*>(arg);
    start.join->setThread(pthread_self()); // a handle of its own may be waited for at once
    tOwnJoin.join = start.join;
    start.start(start.parameter);
    // The thread's share goes now; the last share of a thread nobody joined detaches it.
    release(std::exchange(tOwnJoin.join, nullptr));
    return nullptr;
}

int setPriority(HANDLE handle, int priority) {
    if (!isKind(handle, kThread)) return 0;
    int policy = 0;
    sched_param param{};
    pthread_getschedparam(handle->thread, &policy, &param);
    param.sched_priority = schedPriorityFor(priority, sched_get_priority_min(policy),
                                            sched_get_priority_max(policy));
    pthread_setschedparam(handle->thread, policy, &param);
    return 1;
}

} // namespace

int schedPriorityFor(int priority, int lowest, int highest) {
    if (priority == 0 || priority == 1) return highest;
    if (priority >= 5 && priority <= 7) return lowest;
    return (highest + lowest) / 2;
}

void Sleep(unsigned long ms) {
    cv_sleep_ms(static_cast<uint64_t>(ms));
}

HANDLE CreateEvent(void*, int manualReset, int initialState, const char*) {
    cv_event* event = cv_event_create(manualReset, initialState);
    if (event == nullptr) return nullptr;
    auto* handle = new (std::nothrow) W32_handle_;
    if (handle == nullptr) {
        cv_event_destroy(event);
        return nullptr;
    }
    handle->kind = kEvent;
    handle->event = event;
    return handle;
}

int SetEvent(HANDLE handle) {
    if (handle == nullptr) return 0;
    if (handle->kind != kEvent) {
        ALOGW("SetEvent: not supported type");
        return 0;
    }
    return cv_event_set(handle->event) == 0 ? 1 : 0;
}

int ResetEvent(HANDLE handle) {
    if (handle == nullptr) return 0;
    if (handle->kind != kEvent) {
        ALOGW("ResetEvent: not supported type");
        return 0;
    }
    return cv_event_reset(handle->event) == 0 ? 1 : 0;
}

unsigned long WaitForSingleObject(HANDLE handle, unsigned long ms) {
    if (handle == nullptr) {
        ALOGW("WaitForSingleObject: are you kidding me!? NULL pointer!");
        return WAIT_FAILED;
    }
    switch (handle->kind) {
        case kEvent:
            return cv_event_wait(handle->event, eventTimeout(ms)) == 0 ? WAIT_OBJECT_0
                                                                       : WAIT_TIMEOUT;
        case kThread:
            if (ms != INFINITE) {
                ALOGW("WaitForSingleObject: Win32Thread - dwMilliseconds!=INFINITE");
                return WAIT_FAILED;
            }
            {
                const JoinShares share(&handle, 1);
                if (!share.taken()) return WAIT_FAILED;
                joinThread(share[0]);
            }
            return WAIT_OBJECT_0;
        default:
            ALOGW("WaitForSingleObject: not supported type");
            return WAIT_FAILED;
    }
}

unsigned long WaitForMultipleObjects(unsigned long count, HANDLE* handles, int bWaitAll,
                                     unsigned long ms) {
    if (handles == nullptr) {
        ALOGW("WaitForMultipleObjects:are you kidding me!? NULL pointer!");
        return WAIT_FAILED;
    }
    if (count == 0) {
        ALOGW("WaitForMultipleObjects: nCount cannot be < 0!");
        return WAIT_FAILED;
    }
    // One kind for all: a null handle or a mix cannot be waited for.
    for (unsigned long i = 0; i < count; ++i) {
        if (handles[i] == nullptr || handles[i]->kind != handles[0]->kind) return WAIT_FAILED;
    }
    switch (handles[0]->kind) {
        case kEvent:
            return internalWaitForMultipleEvents(count, handles, bWaitAll, ms);
        case kThread:
            return internalWaitForMultipleThreads(count, handles, bWaitAll, ms);
        default:
            return WAIT_FAILED;
    }
}

unsigned long internalWaitForMultipleEvents(unsigned long count, HANDLE* handles, int bWaitAll,
                                            unsigned long ms) {
    std::vector<cv_event*> events;
    events.reserve(count);
    for (unsigned long i = 0; i < count; ++i)
        events.push_back(handles[i]->event);
    size_t index = 0;
    return cv_event_wait_multiple(events.data(), events.size(), bWaitAll, eventTimeout(ms),
                                  &index) == 0
                   ? WAIT_OBJECT_0
                   : WAIT_TIMEOUT;
}

unsigned long internalWaitForMultipleThreads(unsigned long count, HANDLE* handles, int bWaitAll,
                                             unsigned long ms) {
    if (!bWaitAll) {
        ALOGW("internalWaitForMultipleThreads: Win32Thread - not supported a bWaitAll=FALSE");
        return WAIT_FAILED;
    }
    if (ms != INFINITE) {
        ALOGW("internalWaitForMultipleThreads: Win32Thread - not supported a timeout!=INFINITE");
        return WAIT_FAILED;
    }
    const JoinShares shares(handles, count);
    if (!shares.taken()) return WAIT_FAILED;
    for (unsigned long i = 0; i < shares.count(); ++i)
        joinThread(shares[i]);
    return WAIT_OBJECT_0;
}

void InitializeCriticalSection(_CRITICAL_SECTION* cs) {
    if (pthread_mutex_init(&cs->mutex, nullptr) != 0) {
        ALOGE("InitializeCriticalSection: pthread_mutex_init failed");
    }
}

void EnterCriticalSection(_CRITICAL_SECTION* cs) {
    if (pthread_mutex_lock(&cs->mutex) != 0)
        ALOGE("EnterCriticalSection: pthread_mutex_lock failed");
}

void LeaveCriticalSection(_CRITICAL_SECTION* cs) {
    if (pthread_mutex_unlock(&cs->mutex) != 0) {
        ALOGE("LeaveCriticalSection: pthread_mutex_unlock failed");
    }
}

void DeleteCriticalSection(_CRITICAL_SECTION* cs) {
    if (pthread_mutex_destroy(&cs->mutex) != 0) {
        ALOGE("DeleteCriticalSection: pthread_mutex_destroy failed");
    }
}

HANDLE CreateThread(void*, unsigned long stackSize, unsigned long (*start)(void*), void* parameter,
                    unsigned long flags, unsigned long* threadId) {
    if (flags != 0) {
        ALOGW("CreateThread: SORRY only Create&Run mode is supported");
        return nullptr;
    }
    // The join shared by the handle and the thread, and the handle, made before the thread so
    // that nothing fails once it runs.
    auto* join = new (std::nothrow) ThreadJoin(true);
    HANDLE handle = join != nullptr ? newThreadHandle(pthread_t{}, join) : nullptr;
    if (handle != nullptr) join->shares = 2; // the handle's and the thread's
    auto* run = new (std::nothrow) ThreadStart{start, parameter, join};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0) pthread_attr_setstacksize(&attr, stackSize);
    pthread_t thread{};
    const int created = handle != nullptr && run != nullptr && start != nullptr
                                ? pthread_create(&thread, &attr, runThread, run)
                                : EINVAL;
    pthread_attr_destroy(&attr);
    if (created != 0) {
        delete run;
        if (handle != nullptr) {
            handle->join = nullptr;
            CloseHandle(handle);
        }
        delete join;
        ALOGE("CreateThread: pthread_create failed");
        return nullptr;
    }
    join->setThread(thread);
    handle->thread = thread;
    if (threadId != nullptr) *threadId = static_cast<unsigned long>(thread);
    return handle;
}

int threadWaiters(HANDLE handle) {
    if (!isKind(handle, kThread)) return 0;
    const JoinShares share(&handle, 1);
    ThreadJoin* join = share.taken() ? share[0] : nullptr;
    if (join == nullptr) return 0;
    std::lock_guard<std::mutex> lock(join->mutex);
    return join->waiters;
}

HANDLE GetCurrentThread() {
    // A thread the layer did not make gets its join here, never detached by the layer.
    if (tOwnJoin.join == nullptr) {
        tOwnJoin.join = new (std::nothrow) ThreadJoin(false);
        if (tOwnJoin.join == nullptr) return nullptr;
        tOwnJoin.join->setThread(pthread_self());
    }
    addShare(tOwnJoin.join);
    HANDLE handle = newThreadHandle(pthread_self(), tOwnJoin.join);
    if (handle == nullptr) release(tOwnJoin.join);
    return handle;
}

int SuspendThread(HANDLE handle) {
    if (!isKind(handle, kThread)) return -1;
    pthread_mutex_lock(&handle->suspend_mutex);
    handle->suspended = 1;
    pthread_mutex_unlock(&handle->suspend_mutex);
    return 1;
}

int ResumeThread(HANDLE handle) {
    if (!isKind(handle, kThread)) return -1;
    pthread_mutex_lock(&handle->suspend_mutex);
    handle->suspended = 0;
    pthread_cond_signal(&handle->suspend_cond);
    pthread_mutex_unlock(&handle->suspend_mutex);
    return 1;
}

int CeSetThreadPriority(HANDLE handle, int priority) {
    return setPriority(handle, priority);
}

int SetThreadPriority(HANDLE handle, int priority) {
    return setPriority(handle, priority);
}

int GetThreadPriority(HANDLE) {
    return 0;
}

int CeGetThreadPriority(HANDLE) {
    return 0;
}

int CeGetThreadQuantum(HANDLE) {
    return 0;
}

int CeSetPowerOnEvent(HANDLE) {
    return 0;
}

int InterruptInitialize(unsigned long, HANDLE, void*, unsigned long) {
    return 0;
}

void InterruptDone(unsigned long) {}

void InterruptDisable(unsigned long) {}

void SetInterruptEvent(unsigned long) {}

int CloseHandle(HANDLE handle) {
    if (handle == nullptr) return 0;
    int result = 1;
    switch (handle->kind) {
        case kEvent:
            cv_event_destroy(handle->event);
            break;
        case kThread: {
            ThreadJoin* join = nullptr;
            {
                std::lock_guard<std::mutex> lock(gJoinLinks);
                std::swap(join, handle->join);
            }
            // No signal: the thread runs on. The waits in progress keep their shares and join
            // it; with none, one of ours that nobody joined is detached and frees itself.
            if (join != nullptr) release(join);
            if (pthread_mutex_destroy(&handle->suspend_mutex) != 0) {
                ALOGE("CloseHandle: Win32Thread - pthread_mutex_destroy failed while destroying "
                      "suspend mutex");
            }
            if (pthread_cond_destroy(&handle->suspend_cond) != 0) {
                ALOGE("CloseHandle: Win32Thread - pthread_cond_destroy failed while destroying "
                      "suspendCond");
            }
            break;
        }
        case kFile:
            result = close(handle->fd) == 0 ? 1 : 0;
            break;
        default:
            ALOGW("CloseHandle: not supported type");
            return 0;
    }
    handle->kind = kClosed;
    delete handle;
    return result;
}

} // namespace win_unix_syncro
