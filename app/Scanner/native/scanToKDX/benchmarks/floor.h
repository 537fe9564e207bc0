// The physical floor of a frame hand-off, the reference of the hand-off figures: one copy of the
// frame's bytes into a buffer and one semaphore wake-up of a waiting thread that makes one
// indirect call. Nothing less can hand a frame from the thread that has it to another.
#pragma once

#include <semaphore.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <thread>

namespace scantokdx::bench {

// Steady-clock time in ns, the clock of every timing here and of the test camera service.
int64_t steadyNs();

class Floor {
  public:
    // Hands off `bytes` bytes of `frame` (which outlives the floor) to a thread that keeps
    // itself on `receiverCpu`.
    Floor(const void* frame, size_t bytes, int receiverCpu);
    ~Floor();
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    // Whether the thread is kept on its CPU.
    bool placed() const { return mPlaced; }
    // One hand-off; answers the ns from the start of the copy to the call on the other thread.
    int64_t handOff();
    // Frames offered back to back; one is copied and handed off whenever the other thread's
    // call asked for the next, until `count` were handed off. Answers the seconds it took.
    double stream(int count);

  private:
    static void called(Floor* floor);
    void run();

    // set in ctor, never change
    const void* const mFrame;
    const size_t mBytes;
    void* mBuffer = nullptr;
    void (*volatile mCall)(Floor*) = called;

    sem_t mGo{};
    sem_t mDone{};                       // posted after each call, unless streaming
    bool mStreaming = false;             // set while the thread waits for mGo
    bool mQuit = false;                  // likewise
    std::atomic<int64_t> mCalledNs{0};   // written by the call
    std::atomic<bool> mRequested{false}; // set by the call
    bool mPlaced = false;                // set by the thread before its first wait
    std::thread mThread;
};

} // namespace scantokdx::bench
