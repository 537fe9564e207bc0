// A sensors build loaded by id from the staged tree with one motion input device, one output
// enabled, and two readers of that device: the module's poll on a thread of its own (as the
// sensor service polls), and a bare poll() and read() of another client of the same device.
#pragma once

#include <hardware/sensors.h>
#include <linux/input.h>
#include <pthread.h>
#include <stdint.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <android-base/unique_fd.h>

#include "cvtest/device_root.h"
#include "cvtest/fake_input_device.h"

namespace sensorsbench {

// What a build's road is made of.
struct Build {
    const char* name;     // "LSM6DS3"
    const char* hardware; // the loader's "ro.hardware"
    const char* inputName;
    const char* attributes[3]; // below the device's sysfs folder
    int handle;                // the output measured
    bool absProtocol;          // EV_ABS samples; else EV_MSC with time codes
};

// The build called `name`, or null.
const Build* findBuild(const char* name);

// Monotonic time in ns.
int64_t nowNs();

class PollRig {
  public:
    explicit PollRig(const Build& build);
    ~PollRig();
    PollRig(const PollRig&) = delete;
    PollRig& operator=(const PollRig&) = delete;

    // Threads of this process, from /proc/self/task.
    static int threadCount();

    // Opens the module and enables the output; false on failure.
    bool open();
    // Starts both readers.
    void start();
    // Sends sample `k` as evdev hands a packet out (one write) and waits for both readers:
    // the ns from the send to the module's event and to the bare read of the whole sample.
    bool road(int k, int64_t* moduleNs, int64_t* bareNs);
    // CPU time of the module's polling thread, in ns.
    int64_t pollThreadCpuNs() const;
    // Wakes the module's poll with a flush and joins both readers.
    void stop();

  private:
    std::string sample(int k) const;
    void modulePoll();
    void barePoll();
    // A reader saw sample k at `at`.
    void arrived(int64_t* slot, int64_t at);

    const Build& mBuild;
    cvtest::DeviceRoot mRoot;
    std::shared_ptr<cvtest::FakeInputDevice> mInput;
    sensors_poll_device_1_t* mDevice = nullptr;
    android::base::unique_fd mBareFd;
    std::thread mModuleThread;
    std::thread mBareThread;
    pthread_t mModulePthread{};

    std::mutex mMutex;
    std::condition_variable mArrived;
    // guarded by mMutex
    int64_t mModuleAt = -1;
    int64_t mBareAt = -1;
};

} // namespace sensorsbench
