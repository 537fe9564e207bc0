/*
 * Measures the floor in two ways. The first is a copy plus one indirect call on the caller's
 * thread. The second streams frames: the caller copies into a page-aligned buffer and posts mGo,
 * and the receiver thread's call stamps the time and sets mRequested to ask for the next frame.
 * The constructor returns only once the receiver has tried to pin itself, so placed() is settled.
 */
#include "floor.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <new>

#include "cvtest/bench.h"

namespace scantokdx::bench {

int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

Floor::Floor(const void* frame, size_t bytes, int receiverCpu) : mFrame(frame), mBytes(bytes) {
    // Page-aligned and touched once, as the engine's buffers are before their first frame.
    if (posix_memalign(&mBuffer, static_cast<size_t>(sysconf(_SC_PAGESIZE)), bytes) != 0)
        throw std::bad_alloc();
    memset(mBuffer, 0, bytes);
    sem_init(&mGo, 0, 0);
    sem_init(&mStarted, 0, 0);
    mThread = std::thread([this, receiverCpu] {
        mPlaced = cvtest::bench::pinThread(0, receiverCpu);
        sem_post(&mStarted);
        run();
    });
    // sem_wait can fail, for instance when a signal interrupts it, so it is retried until it
    // succeeds.
    while (sem_wait(&mStarted) != 0) {
    }
}

Floor::~Floor() {
    // mQuit is written before the post, so the woken thread reads it as true and returns.
    mQuit = true;
    sem_post(&mGo);
    mThread.join();
    sem_destroy(&mGo);
    sem_destroy(&mStarted);
    free(mBuffer);
}

void Floor::called(Floor* floor) {
    floor->mCalledNs.store(steadyNs(), std::memory_order_relaxed);
    // The release store pairs with the acquire loads of mRequested, so a reader that sees the
    // request also sees the time.
    floor->mRequested.store(true, std::memory_order_release);
}

void Floor::run() {
    for (;;) {
        while (sem_wait(&mGo) != 0) {
        }
        if (mQuit) return;
        mCall(this);
    }
}

int64_t Floor::handOff(void* buffer) {
    const int64_t start = steadyNs();
    memcpy(buffer, mFrame, mBytes);
    mCall(this);
    // The call runs on this thread, so with a start at 1000 ns and a call at 1800 ns it answers
    // 800.
    return mCalledNs.load(std::memory_order_relaxed) - start;
}

double Floor::stream(int count) {
    // Pre-set so the first frame goes out without waiting for a request.
    mRequested = true;
    const int64_t start = steadyNs();
    for (int taken = 0; taken < count;) {
        // exchange clears the request as it takes it, so each call releases exactly one frame.
        if (!mRequested.exchange(false, std::memory_order_acquire)) continue; // not asked for
        memcpy(mBuffer, mFrame, mBytes);
        sem_post(&mGo);
        ++taken;
    }
    // end is taken before the wait below, so the trailing request isn't timed.
    const int64_t end = steadyNs();
    // The last call asks for one more: wait for it, so the thread is idle again.
    while (!mRequested.load(std::memory_order_acquire)) {
    }
    return static_cast<double>(end - start) / 1e9;
}

} // namespace scantokdx::bench
