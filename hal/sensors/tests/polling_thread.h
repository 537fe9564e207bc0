// A polling thread as the sensor service runs one: poll() with room for `count` events, called
// again and again until stopped. The test watches its events, its state and its CPU time.
#pragma once

#include <hardware/sensors.h>
#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace sensorstest {

class PollingThread {
  public:
    // `marker`: the handle of the flush request that stop() uses to let the call out.
    PollingThread(sensors_poll_device_1_t* device, int count, int marker);
    ~PollingThread();
    PollingThread(const PollingThread&) = delete;
    PollingThread& operator=(const PollingThread&) = delete;

    // Lets the waiting call out with a flush marker and joins the thread.
    void stop();

    // The events so far (markers left out) and the result of every call that returned.
    std::vector<sensors_event_t> events() const;
    std::vector<int> results() const;
    // Waits until `n` events came, at most `limit`.
    bool waitForEvents(size_t n, std::chrono::milliseconds limit) const;
    // Waits until the thread sleeps in the kernel, at most `limit`.
    bool waitUntilAsleep(std::chrono::milliseconds limit) const;

    // CPU time the thread has used, in ns.
    int64_t cpuNs() const;
    // Times the thread went to sleep of its own accord.
    long voluntarySwitches() const;
    pthread_t handle() const { return mHandle; }

  private:
    void run();
    // A field of /proc/self/task/<tid>/status.
    long statusField(const char* name) const;
    char state() const;

    sensors_poll_device_1_t* const mDevice;
    const int mCount;
    const int mMarker;
    std::atomic<bool> mStop{false};
    std::atomic<pid_t> mTid{0};

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    // guarded by mMutex
    std::vector<sensors_event_t> mEvents;
    std::vector<int> mResults;

    std::thread mThread; // started once the rest is set
    pthread_t mHandle;   // set in ctor, never changes
};

} // namespace sensorstest
