// The physical floor of a frame hand-off, the reference of the hand-off figures. A frame's
// hand-off, on the thread that has the frame, is one copy of its bytes into the buffer libKDX
// asked for and one indirect call: nothing less delivers it. Frames taken back to back also need
// the next request, made on another thread: each is then handed to a waiting thread with one
// semaphore wake-up, and that thread's call asks for the next.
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
    // Hands off `bytes` bytes of `frame` (which outlives the floor); frames back to back go to a
    // thread that keeps itself on `receiverCpu`.
    Floor(const void* frame, size_t bytes, int receiverCpu);
    ~Floor();
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    // Whether the thread is kept on its CPU.
    bool placed() const { return mPlaced; }
    // One hand-off on the calling thread: the frame copied into `buffer`, then one indirect call.
    // Answers the ns from the start of the copy to the call.
    int64_t handOff(void* buffer);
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
    sem_t mStarted{};                    // posted once the thread has placed itself
    bool mQuit = false;                  // set while the thread waits for mGo
    std::atomic<int64_t> mCalledNs{0};   // written by the call
    std::atomic<bool> mRequested{false}; // set by the call
    bool mPlaced = false;                // set by the thread before mStarted
    std::thread mThread;
};

} // namespace scantokdx::bench
