// Records the lines written into a FIFO of the device tree, each stamped with the time it was
// read, for behaviour whose real timing is under test (LED blink phases).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cvtest/device_root.h"

namespace cvtest {

class FifoRecorder {
  public:
    using Clock = std::chrono::steady_clock;

    struct Line {
        Clock::time_point at; // when its newline was read
        std::string text;     // without the newline
    };

    // The FIFO must exist (DeviceRoot::makeFifo). It is held open read-write, so writers never
    // block and nothing they write is lost.
    FifoRecorder(const DeviceRoot& root, std::string_view devicePath);
    ~FifoRecorder();
    FifoRecorder(const FifoRecorder&) = delete;
    FifoRecorder& operator=(const FifoRecorder&) = delete;

    // Every complete line written so far (what is still in the FIFO is read first, so a write
    // that returned before the call is included).
    std::vector<Line> lines() const;
    // The text of every complete line written so far.
    std::vector<std::string> texts() const;
    // Waits until at least `count` lines have arrived; false when `timeout` passes first.
    bool waitForLines(size_t count, std::chrono::milliseconds timeout) const;

  private:
    void run();
    void readPendingLocked() const;

    // set in ctor, never change
    int mFd = -1;
    int mStop[2] = {-1, -1}; // written once by the destructor to end the reader

    mutable std::mutex mMutex;
    mutable std::condition_variable mArrived;
    mutable std::string mPartial;     // guarded by mMutex
    mutable std::vector<Line> mLines; // guarded by mMutex

    std::thread mReader; // started last
};

} // namespace cvtest
