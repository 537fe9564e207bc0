// A thread that runs posted jobs one at a time, in order, for stand-ins whose callers expect
// their work on a thread of its own (a driver's or a radio layer's control thread). Stopped and
// joined by its destructor.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace cvtest {

class JobThread {
  public:
    JobThread();
    ~JobThread();
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // Runs `job` on the thread and waits for it.
    void run(const std::function<void()>& job);
    pthread_t handle() { return mThread.native_handle(); }

  private:
    void loop();

    std::mutex mMutex;
    std::condition_variable mChanged;
    // guarded by mMutex
    std::deque<std::function<void()>> mJobs;
    size_t mPosted = 0;
    size_t mDone = 0;
    bool mQuit = false;

    std::thread mThread; // started last
};

} // namespace cvtest
