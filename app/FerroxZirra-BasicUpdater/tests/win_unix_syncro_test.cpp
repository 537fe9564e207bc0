/*
 * Tests the Win32-style synchronisation layer that maps events, threads, handles, critical
 * sections, Sleep and thread priorities onto pthreads and logs warnings for unsupported uses. The
 * program is linked so that every pthread_join and pthread_detach, the layer's own included, first
 * passes through the wrappers here, which record the thread id. Tests compare those records per
 * thread to show that each thread is joined or detached exactly once, however many handles and
 * waiters it has. The fixture clears the records before each test and captures log output, so
 * warnings can be checked by text. Gated threads block on a manual-reset event so a test decides
 * when they end, and polling of threadWaiters is bounded so a hang fails the test.
 */
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "WinUnixSyncro/win_unix_syncro.h"
#include "cv/clock.h"
#include "cvtest/log_capture.h"

namespace ws = win_unix_syncro;

namespace {

// Every thread the layer joined or detached, once per call: the test program links with
// --wrap=pthread_join and --wrap=pthread_detach, so the layer's calls come here.
std::mutex gJoinedMutex;
// Thread ids passed to pthread_join, in call order; duplicates are kept so a second join of one
// thread shows.
std::vector<pthread_t> gJoined;   // guarded by gJoinedMutex
std::vector<pthread_t> gDetached; // guarded by gJoinedMutex

// Forgets the joins and detaches so far: an ended thread's id is soon another thread's.
void forgetJoins() {
    std::lock_guard<std::mutex> lock(gJoinedMutex);
    gJoined.clear();
    gDetached.clear();
}

// Counts entries equal to thread using pthread_equal, since pthread_t need not be comparable with
// ==. The lock keeps the count from racing a wrapper that appends from another thread.
int callsFor(const std::vector<pthread_t>& calls, pthread_t thread) {
    std::lock_guard<std::mutex> lock(gJoinedMutex);
    int count = 0;
    for (pthread_t called : calls)
        count += pthread_equal(called, thread) != 0;
    return count;
}

int joinsOf(pthread_t thread) {
    return callsFor(gJoined, thread);
}

int detachesOf(pthread_t thread) {
    return callsFor(gDetached, thread);
}

} // namespace

// The linker's --wrap binds this name to the real pthread_join, so the wrapper can forward after
// recording.
extern "C" int __real_pthread_join(pthread_t thread, void** result);
// Visible: the linker also resolves the shared libraries' joins when it wraps.
extern "C" __attribute__((visibility("default"))) int __wrap_pthread_join(pthread_t thread,
                                                                          void** result) {
    {
        // The id is recorded before the join, so a join that blocks has already been counted.
        std::lock_guard<std::mutex> lock(gJoinedMutex);
        gJoined.push_back(thread);
    }
    return __real_pthread_join(thread, result);
}

extern "C" int __real_pthread_detach(pthread_t thread);
// Records the id the same way as the join wrapper does, then forwards to the real pthread_detach.
extern "C" __attribute__((visibility("default"))) int __wrap_pthread_detach(pthread_t thread) {
    {
        std::lock_guard<std::mutex> lock(gJoinedMutex);
        gDetached.push_back(thread);
    }
    return __real_pthread_detach(thread);
}

namespace {

// The log tag on the layer's messages; warned matches warnings only under this tag.
constexpr char kTag[] = "Win/Unix syncro";

class WinUnixSyncro : public ::testing::Test {
  protected:
    // Each test starts with no recorded joins or detaches, since ids left from earlier tests may
    // be reused.
    void SetUp() override { forgetJoins(); }
    bool warned(const char* text) const { return mLog.contains(ANDROID_LOG_WARN, kTag, text); }
    cvtest::LogCapture mLog;
};

// Total added by countRun across all threads; atomic because several threads run it at once.
std::atomic<int> gRuns{0};
// Thread body that adds the int behind arg: tests pass 1 to count runs, and 0 for a thread that
// must not change the count.
unsigned long countRun(void* arg) {
    gRuns += *static_cast<int*>(arg);
    return 0;
}

TEST_F(WinUnixSyncro, SleepUsesThePlatformClockBeyond32BitMicroseconds) {
    // With the virtual clock on, the elapsed time can be compared exactly, with no tolerance.
    cv_clock_set_virtual(1);
    const uint64_t start = cv_clock_now_ns();
    ws::Sleep(0);
    EXPECT_EQ(cv_clock_now_ns(), start);
    ws::Sleep(5000000); // 5e9 microseconds: more than 32 bits
    // 5000000 ms is 5e12 ns; the ull operand keeps the product in 64 bits.
    EXPECT_EQ(cv_clock_now_ns() - start, 5000000ull * 1000000u);
    cv_clock_set_virtual(0);
}

TEST_F(WinUnixSyncro, EventsSignalAndWaits) {
    // The second argument selects manual reset and the third the initial state.
    ws::HANDLE manual = ws::CreateEvent(nullptr, 1, 0, "unused");
    ws::HANDLE automatic = ws::CreateEvent(nullptr, 0, 1, nullptr);
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(ws::WaitForSingleObject(manual, 0), ws::WAIT_TIMEOUT);
    EXPECT_EQ(ws::SetEvent(manual), 1);
    // A manual-reset event stays signalled after a wait, so the zero-timeout wait after it
    // succeeds too.
    EXPECT_EQ(ws::WaitForSingleObject(manual, ws::INFINITE), ws::WAIT_OBJECT_0);
    EXPECT_EQ(ws::WaitForSingleObject(manual, 0), ws::WAIT_OBJECT_0);
    EXPECT_EQ(ws::ResetEvent(manual), 1);
    // The auto-reset event starts signalled, and the first wait consumes it.
    EXPECT_EQ(ws::WaitForSingleObject(automatic, 0), ws::WAIT_OBJECT_0);
    EXPECT_EQ(ws::WaitForSingleObject(automatic, 0), ws::WAIT_TIMEOUT);

    ws::SetEvent(automatic);
    ws::HANDLE both[] = {manual, automatic};
    EXPECT_EQ(ws::WaitForMultipleObjects(2, both, 0, 0), ws::WAIT_OBJECT_0)
            << "the second is signalled: 0, not 1";
    // manual was reset, so waiting for all with a 1 ms timeout times out.
    EXPECT_EQ(ws::WaitForMultipleObjects(2, both, 1, 1), ws::WAIT_TIMEOUT);
    // A null handle makes SetEvent and ResetEvent return 0 instead of 1.
    EXPECT_EQ(ws::SetEvent(nullptr), 0);
    EXPECT_EQ(ws::ResetEvent(nullptr), 0);
    EXPECT_EQ(ws::CloseHandle(manual), 1);
    EXPECT_EQ(ws::CloseHandle(automatic), 1);
}

TEST_F(WinUnixSyncro, ThreadsRunJoinOnceAndCloseWithoutSignal) {
    int add = 1;
    unsigned long id = 0;
    // The thread id is written through the last argument and comes back nonzero.
    ws::HANDLE thread = ws::CreateThread(nullptr, 0, countRun, &add, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    // Thread handles accept only INFINITE: a finite timeout fails at once and logs the warning
    // checked next.
    EXPECT_EQ(ws::WaitForSingleObject(thread, 100), ws::WAIT_FAILED);
    EXPECT_TRUE(warned("WaitForSingleObject: Win32Thread - dwMilliseconds!=INFINITE"));
    EXPECT_EQ(ws::WaitForSingleObject(thread, ws::INFINITE), ws::WAIT_OBJECT_0);
    EXPECT_EQ(gRuns, 1);
    // Later waits on the ended thread answer at once and never join again: its id may by now
    // name another thread.
    EXPECT_EQ(ws::WaitForSingleObject(thread, ws::INFINITE), ws::WAIT_OBJECT_0);
    ws::HANDLE twice[] = {thread, thread};
    EXPECT_EQ(ws::WaitForMultipleObjects(2, twice, 1, ws::INFINITE), ws::WAIT_OBJECT_0);
    // Three completed waits on one thread amount to a single pthread_join.
    EXPECT_EQ(joinsOf(thread->thread), 1);
    EXPECT_EQ(ws::CloseHandle(thread), 1);

    // Closed unjoined: no SIGTERM (it would end this process), the thread finishes on its own.
    ws::HANDLE running = ws::CreateThread(nullptr, 256 * 1024, countRun, &add, 0, nullptr);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(ws::CloseHandle(running), 1);
    // Spins until the unjoined thread has run, so its increment cannot land in the checks of the
    // next part.
    while (gRuns != 2)
        sched_yield();

    // Cleared again so that ids of threads that have just ended cannot match the new pair.
    forgetJoins();
    ws::HANDLE pair[] = {ws::CreateThread(nullptr, 0, countRun, &add, 0, nullptr),
                         ws::CreateThread(nullptr, 0, countRun, &add, 0, nullptr)};
    // For threads, WaitForMultipleObjects supports only wait-all with INFINITE. Wait-any fails,
    // then a finite timeout fails, and neither one joins, as the single join per thread below
    // shows.
    EXPECT_EQ(ws::WaitForMultipleObjects(2, pair, 0, ws::INFINITE), ws::WAIT_FAILED);
    EXPECT_TRUE(
            warned("internalWaitForMultipleThreads: Win32Thread - not supported a bWaitAll=FALSE"));
    EXPECT_EQ(ws::WaitForMultipleObjects(2, pair, 1, 10), ws::WAIT_FAILED);
    EXPECT_TRUE(warned(
            "internalWaitForMultipleThreads: Win32Thread - not supported a timeout!=INFINITE"));
    EXPECT_EQ(ws::WaitForMultipleObjects(2, pair, 1, ws::INFINITE), ws::WAIT_OBJECT_0);
    EXPECT_EQ(gRuns, 4);
    for (ws::HANDLE h : pair) {
        EXPECT_EQ(joinsOf(h->thread), 1);
        ws::CloseHandle(h);
    }

    // Flag 4 is refused with nullptr, and gRuns staying at 4 shows that the body never ran.
    EXPECT_EQ(ws::CreateThread(nullptr, 0, countRun, &add, 4 /* suspended */, nullptr), nullptr);
    EXPECT_TRUE(warned("CreateThread: SORRY only Create&Run mode is supported"));
    EXPECT_EQ(gRuns, 4);
}

// Set by runUntilGateOpens after its gate opens; the waiters read it to check that they returned
// only after the thread ended.
std::atomic<bool> gGateThreadEnded{false};
unsigned long runUntilGateOpens(void* gate) {
    ws::WaitForSingleObject(static_cast<ws::HANDLE>(gate), ws::INFINITE);
    gGateThreadEnded = true;
    return 0;
}

// Bounds a wait that a fault would make endless, so the fault fails the test instead.
constexpr auto kHangBound = std::chrono::seconds(30);

TEST_F(WinUnixSyncro, EveryWaiterOnOneThreadReturnsOnceItEndsAndCloseMayComeMeanwhile) {
    // Manual reset and initially unsignalled: the gated thread blocks until the SetEvent below.
    ws::HANDLE gate = ws::CreateEvent(nullptr, 1, 0, nullptr);
    int none = 0;
    // With none at 0, this thread adds nothing to gRuns; it only gives the multiple wait a second
    // thread that has already ended.
    ws::HANDLE ended = ws::CreateThread(nullptr, 0, countRun, &none, 0, nullptr);
    ws::HANDLE thread = ws::CreateThread(nullptr, 0, runUntilGateOpens, gate, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_NE(ended, nullptr);

    // Replaces the answer of any wait that returned before the gated thread set its flag, so an
    // early return fails the WAIT_OBJECT_0 check below.
    constexpr unsigned long kTooEarly = 0xBAD;
    const auto afterTheEnd = [](unsigned long result) {
        return gGateThreadEnded ? result : kTooEarly;
    };
    // Three single waits on the gated thread and one wait-all over it and the ended thread, each
    // run on its own std::thread through a packaged_task.
    std::vector<std::function<unsigned long()>> waits(
            3, [&] { return afterTheEnd(ws::WaitForSingleObject(thread, ws::INFINITE)); });
    waits.push_back([&] {
        ws::HANDLE both[] = {ended, thread};
        return afterTheEnd(ws::WaitForMultipleObjects(2, both, 1, ws::INFINITE));
    });
    std::vector<std::future<unsigned long>> answers;
    std::vector<std::thread> waiters;
    for (auto& wait : waits) {
        std::packaged_task<unsigned long()> task(wait);
        answers.push_back(task.get_future());
        waiters.emplace_back(std::move(task));
    }
    const auto deadline = std::chrono::steady_clock::now() + kHangBound;
    // threadWaiters counts the waits blocked on the thread. Reaching 4 means all have begun before
    // the close; the poll is bounded by kHangBound.
    while (ws::threadWaiters(thread) != 4 && std::chrono::steady_clock::now() < deadline)
        sched_yield();
    ASSERT_EQ(ws::threadWaiters(thread), 4);

    // A finite wait answers at once, beside the waits in progress.
    EXPECT_EQ(ws::WaitForSingleObject(thread, 100), ws::WAIT_FAILED);
    EXPECT_EQ(ws::WaitForMultipleObjects(1, &thread, 1, 100), ws::WAIT_FAILED);
    // The id is kept before CloseHandle, because the handle is not read after it is closed.
    const pthread_t threadId = thread->thread;
    EXPECT_EQ(ws::CloseHandle(thread), 1) << "closed while four wait";
    // The close ends no wait: the thread still runs (a short look, long enough for a wrong
    // return to show).
    for (auto& answer : answers)
        EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    // Opening the gate lets the thread end, which must release all four waits.
    ws::SetEvent(gate);

    bool allReturned = true;
    for (auto& answer : answers) {
        // Each answer gets up to a further kHangBound past the first deadline.
        if (answer.wait_until(deadline + kHangBound) != std::future_status::ready) {
            allReturned = false;
            continue;
        }
        EXPECT_EQ(answer.get(), ws::WAIT_OBJECT_0);
    }
    // Joining a hung waiter would block the test forever, so the waiters are detached unless all
    // of them returned.
    for (auto& waiter : waiters) {
        if (allReturned) {
            waiter.join();
        } else {
            waiter.detach(); // hung for good
        }
    }
    EXPECT_TRUE(allReturned) << "a waiter hangs";
    EXPECT_FALSE(mLog.contains(ANDROID_LOG_ERROR, kTag,
                               "WaitForSingleObject: Win32Thread - pthread_join failed"))
            << "joined once";
    // ended is joined once even though the multiple wait covered it, and the gated thread once
    // despite four waiters and a close.
    EXPECT_EQ(joinsOf(ended->thread), 1);
    EXPECT_EQ(joinsOf(threadId), 1);
    ws::CloseHandle(ended);
    ws::CloseHandle(gate);
}

// A created thread that runs until its gate opens, and says when it has ended; it may first
// take a handle of its own.
struct GatedThread {
    // gate is created in the initialiser list, before the thread starts, because run waits on it.
    // Members initialise in declaration order, takesOwn and then gate; this is passed to the new
    // thread, so the object must outlive the thread.
    explicit GatedThread(bool takesOwnHandle = false)
        : takesOwn(takesOwnHandle), gate(ws::CreateEvent(nullptr, 1, 0, nullptr)) {
        handle = ws::CreateThread(nullptr, 0, run, this, 0, nullptr);
    }
    // Only the gate is closed here; tests close the thread handles themselves.
    ~GatedThread() { ws::CloseHandle(gate); }
    static unsigned long run(void* self) {
        auto* thread = static_cast<GatedThread*>(self);
        // The own handle is stored before the wait on the gate, so ownHandle can return it while
        // the thread is still blocked.
        if (thread->takesOwn) thread->own = ws::GetCurrentThread();
        ws::WaitForSingleObject(thread->gate, ws::INFINITE);
        thread->ended = true;
        return 0;
    }
    // Its GetCurrentThread handle, once taken (null if it never comes).
    ws::HANDLE ownHandle() const {
        // Bounded spin: returns null if the thread has not stored its handle within kHangBound.
        const auto deadline = std::chrono::steady_clock::now() + kHangBound;
        while (own == nullptr && std::chrono::steady_clock::now() < deadline)
            sched_yield();
        return own;
    }

    const bool takesOwn;
    ws::HANDLE gate;
    ws::HANDLE handle = nullptr;
    // Atomic because the created thread writes own and ended while the test thread reads them.
    std::atomic<ws::HANDLE> own{nullptr};
    std::atomic<bool> ended{false};
};

TEST_F(WinUnixSyncro, MultipleWaitHoldsEveryThreadOfItsArrayWhileAHandleIsClosed) {
    const struct Case {
        const char* name;
        bool other; // the array is {t, other}, else {t, t}
        int closed; // the index whose handle is closed while the wait blocks on t
    } kCases[] = {{"{t, t}", false, 1},
                  {"{t, other}, t closed", true, 0},
                  {"{t, other}, other closed", true, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        forgetJoins();
        GatedThread t;
        GatedThread other;
        ASSERT_NE(t.handle, nullptr);
        ASSERT_NE(other.handle, nullptr);
        ws::HANDLE handles[] = {t.handle, c.other ? other.handle : t.handle};
        // Ids are taken before any close, because a closed handle is not read afterwards.
        const pthread_t ids[] = {handles[0]->thread, handles[1]->thread};
        // The answer, and whether both threads had ended when it came.
        std::packaged_task<std::pair<unsigned long, bool>()> task([&] {
            const unsigned long result = ws::WaitForMultipleObjects(2, handles, 1, ws::INFINITE);
            // Records whether every thread in the array had ended when the wait returned; in {t,
            // t}, only t counts.
            return std::pair{result, t.ended && (!c.other || other.ended)};
        });
        std::future<std::pair<unsigned long, bool>> answer = task.get_future();
        std::thread waiter(std::move(task));
        const auto deadline = std::chrono::steady_clock::now() + kHangBound;
        // One registered waiter on t means the wait is blocked there before the close.
        while (ws::threadWaiters(t.handle) != 1 && std::chrono::steady_clock::now() < deadline)
            sched_yield();
        ASSERT_EQ(ws::threadWaiters(t.handle), 1);

        EXPECT_EQ(ws::CloseHandle(handles[c.closed]), 1);
        // Opening t's gate ends t; in {t, other} the wait must go on blocking on other.
        ws::SetEvent(t.gate);
        if (c.other) {
            // A short look, long enough for a wrong return to show: other still runs.
            EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
            ws::SetEvent(other.gate);
        }
        ASSERT_EQ(answer.wait_until(deadline + kHangBound), std::future_status::ready);
        waiter.join();
        EXPECT_EQ(answer.get(), (std::pair{ws::WAIT_OBJECT_0, true}));
        // Each id in the array, a repeated t included, shows exactly one join.
        for (pthread_t id : ids)
            EXPECT_EQ(joinsOf(id), 1);
        if (c.other) {
            EXPECT_EQ(ws::CloseHandle(handles[1 - c.closed]), 1);
        } else { // not in the array
            // In this case other was never in the array, so it is released, waited for and closed
            // here to end it.
            ws::SetEvent(other.gate);
            ws::WaitForSingleObject(other.handle, ws::INFINITE);
            ws::CloseHandle(other.handle);
        }
    }
}

// A created thread and its own GetCurrentThread handle: one thread, joined once, whichever of
// its handles are waited for.
TEST_F(WinUnixSyncro, WaitsOnBothHandlesOfAThreadAnswerOnceItEndsAndJoinItOnce) {
    // true makes the thread take its own GetCurrentThread handle before it blocks.
    GatedThread t(true);
    ASSERT_NE(t.handle, nullptr);
    ws::HANDLE own = t.ownHandle();
    ASSERT_NE(own, nullptr);
    const pthread_t id = t.handle->thread;
    // Both handles name the same pthread.
    ASSERT_NE(pthread_equal(own->thread, id), 0);

    std::vector<std::function<unsigned long()>> waits = {
            [&] { return ws::WaitForSingleObject(t.handle, ws::INFINITE); },
            [&] { return ws::WaitForSingleObject(own, ws::INFINITE); },
            [&] {
                ws::HANDLE both[] = {own, t.handle};
                return ws::WaitForMultipleObjects(2, both, 1, ws::INFINITE);
            }};
    std::vector<std::future<std::pair<unsigned long, bool>>> answers;
    std::vector<std::thread> waiters;
    for (auto& wait : waits) {
        // t is captured by reference for its ended flag, and wait is copied into the task.
        std::packaged_task<std::pair<unsigned long, bool>()> task([&t, wait] {
            const unsigned long result = wait();
            return std::pair{result, t.ended.load()};
        });
        answers.push_back(task.get_future());
        waiters.emplace_back(std::move(task));
    }
    // Every wait has begun: counted on either handle, since they share the thread's join (the
    // look is bounded, so that waits counted apart fail here and then show their hang).
    const auto begun = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ws::threadWaiters(t.handle) != 3 && std::chrono::steady_clock::now() < begun)
        sched_yield();
    EXPECT_EQ(ws::threadWaiters(t.handle), 3);
    // The count read through the own handle matches, so both handles share one waiter count.
    EXPECT_EQ(ws::threadWaiters(own), 3);
    const auto deadline = std::chrono::steady_clock::now() + kHangBound;
    // The deadline is set before the gate opens, so it bounds the whole time the thread takes to
    // end.
    ws::SetEvent(t.gate);

    bool allReturned = true;
    for (auto& answer : answers) {
        if (answer.wait_until(deadline + kHangBound) != std::future_status::ready) {
            allReturned = false;
            continue;
        }
        EXPECT_EQ(answer.get(), (std::pair{ws::WAIT_OBJECT_0, true}));
    }
    for (auto& waiter : waiters) {
        if (allReturned) {
            waiter.join();
        } else {
            waiter.detach(); // parked in a second join for good
        }
    }
    ASSERT_TRUE(allReturned) << "a waiter hangs";
    EXPECT_EQ(joinsOf(id), 1);
    // After the single join, a new wait on the own handle answers without joining again.
    EXPECT_EQ(ws::WaitForSingleObject(own, ws::INFINITE), ws::WAIT_OBJECT_0) << "at once";
    EXPECT_EQ(ws::CloseHandle(own), 1);
    EXPECT_EQ(ws::CloseHandle(t.handle), 1);
    // Closing both handles adds no join.
    EXPECT_EQ(joinsOf(id), 1);
    EXPECT_EQ(detachesOf(id), 0) << "a joined thread is not detached";
    EXPECT_FALSE(mLog.contains(ANDROID_LOG_ERROR, kTag,
                               "WaitForSingleObject: Win32Thread - pthread_join failed"));
}

// Waited for in turn through each handle left open, some closed before: joined once, never
// detached, every wait answering 0.
TEST_F(WinUnixSyncro, AThreadWaitedForInTurnThroughItsHandlesIsJoinedOnceAndNeverDetached) {
    // kCreated and kOwn, minus one, index into left: 0 for the CreateThread handle and 1 for the
    // own handle.
    enum Closed { kNone, kCreated, kOwn };
    const struct Case {
        const char* name;
        Closed closed;
        bool whileItRuns; // closed before its gate opens, else after it ended
    } kCases[] = {{"none closed", kNone, false},
                  {"CreateThread handle closed while it runs", kCreated, true},
                  {"CreateThread handle closed after it ended", kCreated, false},
                  {"own handle closed while it runs", kOwn, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        forgetJoins();
        GatedThread t(true);
        ASSERT_NE(t.handle, nullptr);
        ASSERT_NE(t.ownHandle(), nullptr);
        const pthread_t id = t.handle->thread;
        // The handles still open; closeOne removes the one it closes, so later waits use only open
        // handles.
        std::vector<ws::HANDLE> left = {t.handle, t.own};
        const auto closeOne = [&] {
            if (c.closed == kNone) return;
            EXPECT_EQ(ws::CloseHandle(left[c.closed - 1]), 1);
            left.erase(left.begin() + (c.closed - 1));
        };
        // Closed before the gate opens; the other path waits for the thread to end first.
        if (c.whileItRuns) closeOne();
        ws::SetEvent(t.gate);
        if (!c.whileItRuns) {
            // Spins until run has set ended, so the close comes after the thread body has
            // finished.
            while (!t.ended)
                sched_yield();
            closeOne();
        }
        // Closing one of two handles, at either time, must not detach, because a handle is still
        // open.
        EXPECT_EQ(detachesOf(id), 0);
        for (ws::HANDLE h : left)
            EXPECT_EQ(ws::WaitForSingleObject(h, ws::INFINITE), ws::WAIT_OBJECT_0);
        EXPECT_TRUE(t.ended);
        // A second round of waits, and the multiple wait after it, answer from the recorded end
        // without a second join.
        for (ws::HANDLE h : left)
            EXPECT_EQ(ws::WaitForSingleObject(h, ws::INFINITE), ws::WAIT_OBJECT_0);
        EXPECT_EQ(ws::WaitForMultipleObjects(left.size(), left.data(), 1, ws::INFINITE),
                  ws::WAIT_OBJECT_0);
        EXPECT_EQ(joinsOf(id), 1);
        for (ws::HANDLE h : left)
            EXPECT_EQ(ws::CloseHandle(h), 1);
        EXPECT_EQ(joinsOf(id), 1);
        EXPECT_EQ(detachesOf(id), 0);
    }
}

// Nobody waits: once its last handle is closed, a created thread is detached once, by the close
// when it has ended, else at its end.
TEST_F(WinUnixSyncro, ACreatedThreadNobodyWaitsForIsDetachedOnce) {
    // true closes both handles while the thread runs and false after it has ended; the two paths
    // close the handles in opposite orders.
    for (const bool whileItRuns : {true, false}) {
        SCOPED_TRACE(whileItRuns ? "closed while it runs" : "closed after it ended");
        forgetJoins();
        GatedThread t(true);
        ASSERT_NE(t.handle, nullptr);
        ASSERT_NE(t.ownHandle(), nullptr);
        const pthread_t id = t.handle->thread;
        if (whileItRuns) {
            EXPECT_EQ(ws::CloseHandle(t.handle), 1);
            EXPECT_EQ(ws::CloseHandle(t.own), 1);
            // Closing the last handle of a running thread does not detach it yet.
            EXPECT_EQ(detachesOf(id), 0) << "it still runs";
            ws::SetEvent(t.gate);
        } else {
            ws::SetEvent(t.gate);
            while (!t.ended)
                sched_yield();
            EXPECT_EQ(ws::CloseHandle(t.own), 1);
            EXPECT_EQ(ws::CloseHandle(t.handle), 1);
        }
        const auto deadline = std::chrono::steady_clock::now() + kHangBound;
        // Polled, because in the running case the detach comes when the thread ends, on another
        // thread.
        while (detachesOf(id) == 0 && std::chrono::steady_clock::now() < deadline)
            sched_yield();
        EXPECT_EQ(detachesOf(id), 1);
        // Nobody waited, so there is no join.
        EXPECT_EQ(joinsOf(id), 0);
    }
}

// A thread the layer did not make: its handles share one join too, and closing them leaves the
// thread to its owner.
struct ForeignThread {
    // Made with pthread_create, not CreateThread; it takes two handles of itself before blocking
    // on its gate.
    static void* run(void* self) {
        auto* thread = static_cast<ForeignThread*>(self);
        thread->first = ws::GetCurrentThread();
        thread->second = ws::GetCurrentThread();
        ws::WaitForSingleObject(thread->gate, ws::INFINITE);
        return nullptr;
    }
    // Manual reset and unsignalled, so run blocks until the test calls SetEvent.
    ws::HANDLE gate = ws::CreateEvent(nullptr, 1, 0, nullptr);
    std::atomic<ws::HANDLE> first{nullptr};
    std::atomic<ws::HANDLE> second{nullptr};
};

TEST_F(WinUnixSyncro, ClosingHandlesOfAThreadTheLayerDidNotMakeLeavesItJoinable) {
    ForeignThread foreign;
    pthread_t id{};
    ASSERT_EQ(pthread_create(&id, nullptr, ForeignThread::run, &foreign), 0);
    const auto deadline = std::chrono::steady_clock::now() + kHangBound;
    // second is stored last, so once it is set both handles exist.
    while (foreign.second == nullptr && std::chrono::steady_clock::now() < deadline)
        sched_yield();
    ASSERT_NE(foreign.second, nullptr);
    ASSERT_NE(pthread_equal(foreign.first.load()->thread, id), 0);

    EXPECT_EQ(ws::CloseHandle(foreign.first), 1) << "closed while it runs";
    EXPECT_EQ(detachesOf(id), 0);
    ws::SetEvent(foreign.gate);
    // The thread is joined here only if the layer left it undetached, since joining a detached
    // thread is undefined behaviour in POSIX.
    if (detachesOf(id) == 0) {
        EXPECT_EQ(pthread_join(id, nullptr), 0) << "its owner joins it";
    } else {
        ADD_FAILURE() << "detached by the layer";
    }
    EXPECT_EQ(ws::CloseHandle(foreign.second), 1) << "the last handle, after its owner joined it";
    // Closing the last handle after the owner's join still detaches nothing.
    EXPECT_EQ(detachesOf(id), 0);
    ws::CloseHandle(foreign.gate);
}

TEST_F(WinUnixSyncro, BadWaitsFail) {
    ws::HANDLE event = ws::CreateEvent(nullptr, 1, 1, nullptr);
    ws::HANDLE self = ws::GetCurrentThread();
    ws::HANDLE mixed[] = {event, self};
    ws::HANDLE withNull[] = {event, nullptr};
    // One wait may not mix an event with a thread handle or hold a null entry; each of these
    // fails.
    EXPECT_EQ(ws::WaitForMultipleObjects(2, mixed, 1, 0), ws::WAIT_FAILED);
    EXPECT_EQ(ws::WaitForMultipleObjects(2, withNull, 0, 0), ws::WAIT_FAILED);
    // A null array and a count of 0 each fail and log the warning checked after them.
    EXPECT_EQ(ws::WaitForMultipleObjects(1, nullptr, 0, 0), ws::WAIT_FAILED);
    EXPECT_TRUE(warned("WaitForMultipleObjects:are you kidding me!? NULL pointer!"));
    EXPECT_EQ(ws::WaitForMultipleObjects(0, mixed, 0, 0), ws::WAIT_FAILED);
    EXPECT_TRUE(warned("WaitForMultipleObjects: nCount cannot be < 0!"));
    EXPECT_EQ(ws::WaitForSingleObject(nullptr, 0), ws::WAIT_FAILED);
    EXPECT_TRUE(warned("WaitForSingleObject: are you kidding me!? NULL pointer!"));
    // SetEvent and ResetEvent on a thread handle return 0 and warn.
    EXPECT_EQ(ws::SetEvent(self), 0);
    EXPECT_TRUE(warned("SetEvent: not supported type"));
    EXPECT_EQ(ws::ResetEvent(self), 0);
    EXPECT_TRUE(warned("ResetEvent: not supported type"));
    // Thread calls on an event handle fail: SuspendThread returns -1 and CeSetThreadPriority
    // returns 0.
    EXPECT_EQ(ws::SuspendThread(event), -1);
    EXPECT_EQ(ws::CeSetThreadPriority(event, 0), 0);
    EXPECT_EQ(ws::CloseHandle(nullptr), 0);
    ws::CloseHandle(event);
    // A GetCurrentThread handle is closed like any other handle.
    ws::CloseHandle(self);
}

TEST(WinUnixSyncroPriority, PrioritiesMapOntoThePolicyRange) {
    // With bounds 10 and 90, priorities 0 and 1 give the top, 5 to 7 the bottom, and 2 to 4 or
    // anything outside 0..7 the midpoint, 50.
    const std::pair<int, int> cases[] = {{0, 90}, {1, 90}, {2, 50}, {4, 50}, {5, 10},
                                         {6, 10}, {7, 10}, {8, 50}, {-1, 50}};
    for (auto [priority, expected] : cases) {
        SCOPED_TRACE(priority);
        EXPECT_EQ(ws::schedPriorityFor(priority, 10, 90), expected);
    }
}

TEST_F(WinUnixSyncro, ThreadHandleOperations) {
    ws::HANDLE self = ws::GetCurrentThread();
    EXPECT_EQ(ws::CeSetThreadPriority(self, 3), 1);
    EXPECT_EQ(ws::SetThreadPriority(self, 0), 1);
    EXPECT_EQ(ws::SetThreadPriority(nullptr, 0), 0);
    // SuspendThread and ResumeThread each return 1 here and move the handle's suspended count up
    // and then down.
    EXPECT_EQ(ws::SuspendThread(self), 1);
    EXPECT_EQ(self->suspended, 1);
    EXPECT_EQ(ws::ResumeThread(self), 1);
    EXPECT_EQ(self->suspended, 0);
    EXPECT_EQ(ws::ResumeThread(nullptr), -1);
    // After SetThreadPriority(self, 0), the handle reports priority 0.
    EXPECT_EQ(ws::GetThreadPriority(self), 0);
    EXPECT_EQ(ws::CloseHandle(self), 1);
}

TEST_F(WinUnixSyncro, FileHandlesCloseTheirDescriptor) {
    // The file handle is built by hand, with kind and fd set directly.
    auto* file = new ws::W32_handle_;
    file->kind = ws::kFile;
    file->fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int fd = file->fd;
    EXPECT_EQ(ws::CloseHandle(file), 1);
    // F_GETFD returns -1 on a closed descriptor, which shows that CloseHandle closed fd.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST_F(WinUnixSyncro, CriticalSectionsAreMutexes) {
    ws::_CRITICAL_SECTION cs;
    ws::InitializeCriticalSection(&cs);
    ws::EnterCriticalSection(&cs);
    // EBUSY from trylock on the same thread shows that the mutex is held after
    // EnterCriticalSection.
    EXPECT_EQ(pthread_mutex_trylock(&cs.mutex), EBUSY);
    ws::LeaveCriticalSection(&cs);
    ws::DeleteCriticalSection(&cs);
    // None of the four calls logged a line.
    EXPECT_TRUE(mLog.lines().empty());
}

} // namespace
