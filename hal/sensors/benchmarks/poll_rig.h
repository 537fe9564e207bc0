// A sensors build loaded by id from the staged tree with one motion input device, one output
// enabled, and two readers of that device, served in turn by one reading thread (as the sensor
// service polls, on a thread of its own): the module's poll, and a bare poll() and read() of
// another client of the same device. Samples go out in pairs, the first timed on the module's
// side, the second on the bare side; the sending and the reading thread are kept on the same two
// CPUs throughout (cvtest::bench::cpuPair), so both sides are timed placed alike.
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
#include <vector>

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

    // Opens the module and enables the output; false on failure.
    bool open();
    // Starts the reading thread on the receiving CPU and keeps the caller, which sends, on the
    // sending one; false when the threads cannot be kept there.
    bool start();
    // Sends pair `k` of samples as evdev hands a packet out (one write each), waiting for the
    // reading thread after each: the ns from the first send to the module's event, and from the
    // second send to the bare read of the whole sample. The side not timed is read after the
    // timed one, so both clients see every sample. Between pairs the reading thread waits in the
    // module's poll.
    bool road(int k, int64_t* moduleNs, int64_t* bareNs);
    // CPU time of the reading thread, in ns; -1 when its clock cannot be read.
    int64_t pollThreadCpuNs() const;
    // Threads of this process that are not in `before` and are not the rig's reading thread.
    int threadsStartedSince(const std::vector<pid_t>& before) const;
    // Wakes the reading thread (a flush for the module's poll, the end of the file for the bare
    // read) and joins it.
    void stop();

  private:
    std::string sample(int k) const;
    // Sends sample `k` and waits for the reading thread: the ns until the timed side had it.
    bool send(int k, int64_t* ns);
    void readLoop(int cpu);
    // Each waits for a whole sample on its side and sets `at` to when it was read; false when the
    // reading ends (the flush marker, the end of the file, an error).
    bool moduleSample(int64_t* at);
    bool bareSample(int64_t* at);
    // The reading thread had the timed side of a sample at `at`, and read the other side.
    void arrived(int64_t at);

    const Build& mBuild;
    cvtest::DeviceRoot mRoot;
    std::shared_ptr<cvtest::FakeInputDevice> mInput;
    sensors_poll_device_1_t* mDevice = nullptr;
    android::base::unique_fd mBareFd;
    std::thread mReader;
    pthread_t mReaderPthread{};

    std::mutex mMutex;
    std::condition_variable mArrived;
    // guarded by mMutex
    int64_t mArrivedAt = -1;
    int mPlaced = -1;     // the reading thread kept on its CPU: 1, refused: 0, not yet: -1
    pid_t mReaderTid = 0; // set with mPlaced, read once start() has returned
};

} // namespace sensorsbench
