// The Android alarm device "/dev/alarm" for tests: answers the elapsed-real-time query with a
// time the test sets.
#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>

#include "cv/fake_device.h"
#include "cvtest/device_root.h"

namespace cvtest {

class FakeAlarm : public cv::FakeDevice {
  public:
    // Makes the node in `root` and registers the fake for it.
    static std::shared_ptr<FakeAlarm> create(const DeviceRoot& root);

    int ioctl(unsigned long request, void* arg) override;
    void setElapsedRealtime(int64_t ns) { mElapsedNs = ns; }

  private:
    std::atomic<int64_t> mElapsedNs{0};
};

} // namespace cvtest
