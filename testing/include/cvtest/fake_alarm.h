// The Android alarm device "/dev/alarm" for tests: answers the elapsed-real-time query with a
// time that moves, as a clock does: every reading answers a time one step (1 ms) later than
// the reading before it. The test sets the time and moves it on.
#pragma once

#include <stdint.h>

#include <memory>
#include <mutex>

#include "cv/fake_device.h"
#include "cvtest/device_root.h"

namespace cvtest {

class FakeAlarm : public cv::FakeDevice {
  public:
    static constexpr int64_t kStepNs = 1000000;

    // Makes the node in `root` and registers the fake for it.
    static std::shared_ptr<FakeAlarm> create(const DeviceRoot& root);

    int ioctl(unsigned long request, void* arg) override;
    // The time the next reading answers.
    void setElapsedRealtime(int64_t ns);
    // Time passes: the next reading answers `ns` later than it would have.
    void advance(int64_t ns);
    // The time the last reading answered (-1 before the first).
    int64_t lastAnswer() const;

  private:
    mutable std::mutex mMutex;
    // guarded by mMutex
    int64_t mElapsedNs = 0;
    int64_t mLastAnswer = -1;
};

} // namespace cvtest
