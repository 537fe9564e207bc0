/*
 * Runs the jobs handed to run on one worker thread, in the order they were posted, and makes each
 * caller wait until its own job has finished.
 */
#include "cvtest/job_thread.h"

namespace cvtest {

JobThread::JobThread() : mThread(&JobThread::loop, this) {}

JobThread::~JobThread() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mQuit = true;
    }
    mChanged.notify_all();
    mThread.join();
}

void JobThread::run(const std::function<void()>& job) {
    std::unique_lock<std::mutex> lock(mMutex);
    mJobs.push_back(job);
    // Tickets and mDone both rise by one per job, and jobs run first in, first out, so mDone >=
    // ticket means this job and every earlier one have run.
    const size_t ticket = ++mPosted;
    mChanged.notify_all();
    mChanged.wait(lock, [&] { return mDone >= ticket; });
}

void JobThread::loop() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mChanged.wait(lock, [&] { return mQuit || !mJobs.empty(); });
        if (mQuit) return;
        const std::function<void()> job = std::move(mJobs.front());
        mJobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
        ++mDone;
        mChanged.notify_all();
    }
}

} // namespace cvtest
