/*
 * Runs a sensors HAL poll() loop on its own thread, storing every call's result and every
 * non-marker event under mMutex and waking waiters through mChanged. The constructor starts the
 * thread and waits until run() has stored the kernel thread id, which the /proc readers use for
 * the thread's sleep state and context-switch count. stop() sets the stop flag and then requests a
 * flush with the marker handle, so the blocked poll returns, the loop sees the flag and ends, and
 * the thread is joined.
 */
#include "polling_thread.h"

#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace sensorstest {

PollingThread::PollingThread(sensors_poll_device_1_t* device, int count, int marker)
    : mDevice(device),
      mCount(count),
      mMarker(marker),
      mThread([this] { run(); }),
      mHandle(mThread.native_handle()) {
    // Until run() stores its id, state() and statusField() would read /proc for tid 0, so the
    // constructor spins here.
    while (mTid == 0)
        std::this_thread::yield();
}

PollingThread::~PollingThread() {
    stop();
}

void PollingThread::run() {
    mTid = static_cast<pid_t>(syscall(SYS_gettid));
    std::vector<sensors_event_t> buffer(static_cast<size_t>(mCount));
    while (!mStop) {
        // Blocks inside the HAL until events or a flush completion arrive.
        const int n = mDevice->poll(&mDevice->v0, buffer.data(), mCount);
        std::lock_guard<std::mutex> lock(mMutex);
        // Every result is recorded, including 0 and negative error returns, for results() to
        // check.
        mResults.push_back(n);
        for (int i = 0; i < n; ++i) {
            const sensors_event_t& event = buffer[static_cast<size_t>(i)];
            // Drops only the flush completions for the marker handle; other metadata events are
            // kept.
            if (event.type != SENSOR_TYPE_META_DATA || event.meta_data.sensor != mMarker)
                mEvents.push_back(event);
        }
        mChanged.notify_all();
    }
}

void PollingThread::stop() {
    // Makes a second call, as from the destructor after an explicit stop(), do nothing.
    if (!mThread.joinable()) return;
    // The flag is set before the flush, so the loop sees it when the flush lets poll() return and
    // exits instead of polling again.
    mStop = true;
    mDevice->flush(mDevice, mMarker);
    mThread.join();
}

std::vector<sensors_event_t> PollingThread::events() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mEvents;
}

std::vector<int> PollingThread::results() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mResults;
}

bool PollingThread::waitForEvents(size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mMutex);
    // The predicate guards against spurious wakeups; it returns false if fewer than `n` events
    // came within `limit`.
    return mChanged.wait_for(lock, limit, [&] { return mEvents.size() >= n; });
}

char PollingThread::state() const {
    std::ifstream stat("/proc/self/task/" + std::to_string(mTid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The stat line is "pid (name) state ...", so the state letter sits two characters past the
    // last ')'; '?' is returned when the line is unreadable or too short.
    const size_t end = line.rfind(')'); // the name may hold blanks
    return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

bool PollingThread::waitUntilAsleep(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // 'S' is interruptible sleep, where a thread waiting in poll() sits.
    while (state() != 'S') {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int64_t PollingThread::cpuNs() const {
    clockid_t clock;
    timespec used{};
    // Returns -1 when the thread's CPU clock cannot be read.
    if (pthread_getcpuclockid(mHandle, &clock) != 0 || clock_gettime(clock, &used) != 0) {
        return -1;
    }
    return static_cast<int64_t>(used.tv_sec) * 1000000000 + used.tv_nsec;
}

long PollingThread::statusField(const char* name) const {
    std::ifstream status("/proc/self/task/" + std::to_string(mTid) + "/status");
    const std::string prefix = std::string(name) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    // Returns -1 when no line has the field.
    return -1;
}

long PollingThread::voluntarySwitches() const {
    return statusField("voluntary_ctxt_switches");
}

} // namespace sensorstest
