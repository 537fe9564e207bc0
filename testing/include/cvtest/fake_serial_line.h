// A serial line for tests: a pseudo-terminal whose slave is linked at a device path of the
// test's device root (e.g. "/dev/ttyO3") and held open, so the line outlives the descriptors
// of the code under test; the link goes with the line. A reader thread drains the master side all
// the time, records what the unit sent and hands each chunk to a responder that plays the device.
#pragma once

#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "cvtest/device_root.h"

namespace cvtest {

class FakeSerialLine {
  public:
    using Bytes = std::vector<uint8_t>;
    // Called on the reader thread with each chunk the unit sent; may call send().
    using Responder = std::function<void(const Bytes& chunk)>;

    FakeSerialLine(const DeviceRoot& root, std::string_view devicePath);
    ~FakeSerialLine();
    FakeSerialLine(const FakeSerialLine&) = delete;
    FakeSerialLine& operator=(const FakeSerialLine&) = delete;

    void setResponder(Responder responder);
    // Bytes from the device to the unit.
    void send(const Bytes& bytes);
    // Everything the unit sent so far.
    Bytes received() const;
    // Bytes so far from the unit, and to it (everything handed to send()).
    size_t receivedCount() const;
    size_t sentCount() const;
    // One send(): its bytes, and how many bytes the unit had sent before them.
    struct Answer {
        size_t after;
        Bytes bytes;
    };
    // The sends so far, in order, from the `first`-th on.
    std::vector<Answer> answers(size_t first = 0) const;
    size_t answerCount() const;
    // Waits until the unit sent at least `count` bytes in all; false on time-out.
    bool waitForReceived(size_t count, std::chrono::milliseconds timeout) const;
    // True while the line is the controlling terminal of some session.
    bool isControllingTerminal() const;
    // The held slave descriptor (for termios checks).
    int slaveFd() const { return mSlave; }

  private:
    void run();

    // set in ctor, never change
    std::filesystem::path mLink;
    std::filesystem::path mSlaveName;
    int mMaster = -1;
    int mSlave = -1;
    int mStop[2] = {-1, -1};

    mutable std::mutex mMutex;
    mutable std::condition_variable mArrived;
    Bytes mReceived;              // guarded by mMutex
    size_t mSent = 0;             // guarded by mMutex
    std::vector<Answer> mAnswers; // guarded by mMutex
    Responder mResponder;         // guarded by mMutex

    std::thread mReader; // started last
};

} // namespace cvtest
