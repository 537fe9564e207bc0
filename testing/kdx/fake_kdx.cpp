/*
 * Implements the fake libKDX. The exported KDX_Set* setters record every call in the singleton
 * Library and return the answer a test queued for that setter. The test helpers read those records
 * back, newest first, to find the interface objects the bridge handed over. Library also owns one
 * worker thread, started by the first runOnWorker, which runs scripts one at a time while the
 * caller blocks until each finishes. As a result, calls into the handed objects come from a thread
 * other than the test's. The recording clients collect the callbacks those scripts cause, under
 * locks of their own.
 */
#include "cvtest/fake_kdx.h"

#include <chrono>
#include <deque>
#include <map>
#include "cv/export.h"

namespace cvtest::kdx {

namespace {

class Library {
  public:
    static Library& get() {
        static Library library;
        return library;
    }

    // The setter's queue is read from the front, but its last answer is never popped, so that
    // answer repeats. With answers {0, 5}, the calls get 0, then 5, then 5 for every later call. A
    // missing or empty queue answers 1; mAnswers[setter] creates an empty queue on first lookup.
    int record(Setter setter, void* object, void* second, std::vector<int> args) {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back({setter, object, second, std::move(args)});
        std::deque<int>& answers = mAnswers[setter];
        if (answers.empty()) return 1;
        const int answer = answers.front();
        if (answers.size() > 1) answers.pop_front();
        return answer;
    }

    void setAnswers(Setter setter, const std::vector<int>& answers) {
        std::lock_guard<std::mutex> lock(mMutex);
        mAnswers[setter].assign(answers.begin(), answers.end());
    }

    // Returns a copy, so callers can scan it without holding mMutex.
    std::vector<SetterCall> calls() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }

    // Leaves the worker thread and any queued jobs alone.
    void reset() {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.clear();
        mAnswers.clear();
    }

    // Runs `script` on the worker thread, started on first use.
    void run(const std::function<void()>& script) {
        // The worker is created while mMutex is held. It blocks on the mutex until the wait below
        // releases it.
        std::unique_lock<std::mutex> lock(mMutex);
        if (!mWorker.joinable()) mWorker = std::thread([this] { work(); });
        bool done = false;
        // The job captures done and script by reference. This holds up because run blocks until
        // done is set. done is written under mMutex, so the waiting caller cannot miss the change.
        mJobs.push_back([&] {
            script();
            std::lock_guard<std::mutex> doneLock(mMutex);
            done = true;
            mChanged.notify_all();
        });
        mChanged.notify_all();
        mChanged.wait(lock, [&] { return done; });
    }

    // Jobs still queued when mQuit is set are run before the worker returns, because work stops
    // only once mJobs is empty.
    ~Library() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mQuit = true;
            mChanged.notify_all();
        }
        if (mWorker.joinable()) mWorker.join();
    }

  private:
    // mMutex is released while a job runs, so the job can call record, or take the lock to set its
    // done flag. Holding it would deadlock both.
    void work() {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mChanged.wait(lock, [this] { return mQuit || !mJobs.empty(); });
            if (mJobs.empty()) return;
            std::function<void()> job = std::move(mJobs.front());
            mJobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<SetterCall> mCalls;             // guarded by mMutex
    std::map<Setter, std::deque<int>> mAnswers; // guarded by mMutex
    std::deque<std::function<void()>> mJobs;    // guarded by mMutex
    bool mQuit = false;                         // guarded by mMutex
    std::thread mWorker;                        // started under mMutex, joined at exit
};

// Scans from the newest call. A non-negative area must equal args[0], which is the area only for
// storage calls. When nothing matches, the returned call has null pointers, so the accessors
// answer null.
SetterCall lastCall(Setter setter, int area = -1) {
    const std::vector<SetterCall> all = Library::get().calls();
    for (auto call = all.rbegin(); call != all.rend(); ++call) {
        if (call->setter == setter && (area < 0 || call->args.at(0) == area)) return *call;
    }
    return {setter, nullptr, nullptr, {}};
}

} // namespace

void setAnswer(Setter setter, int answer) {
    Library::get().setAnswers(setter, {answer});
}

void setAnswers(Setter setter, const std::vector<int>& answers) {
    Library::get().setAnswers(setter, answers);
}

void reset() {
    Library::get().reset();
}

std::vector<SetterCall> calls() {
    return Library::get().calls();
}

int callCount(Setter setter) {
    int count = 0;
    for (const SetterCall& call : calls()) {
        if (call.setter == setter) ++count;
    }
    return count;
}

IKDX_StorageInterface* storage(int area) {
    return static_cast<IKDX_StorageInterface*>(lastCall(Setter::Storage, area).object);
}

IKDX_USART_ScanengineInterface* usart() {
    return static_cast<IKDX_USART_ScanengineInterface*>(lastCall(Setter::ScanengineUsart).object);
}

IKDX_SPI_ScanengineInterface* spi() {
    return static_cast<IKDX_SPI_ScanengineInterface*>(lastCall(Setter::ScanengineSpi).object);
}

IKDX_I2CInterface* i2c() {
    return static_cast<IKDX_I2CInterface*>(lastCall(Setter::ScanengineI2C).object);
}

// The camera view is the `second` pointer passed with the latest I2C setter call.
IKDX_CameraInterface* camera() {
    return static_cast<IKDX_CameraInterface*>(lastCall(Setter::ScanengineI2C).second);
}

IKDX_BuffersAllocator* buffersAllocator() {
    return static_cast<IKDX_BuffersAllocator*>(lastCall(Setter::BuffersAllocator).object);
}

void runOnWorker(const std::function<void()>& script) {
    Library::get().run(script);
}

void RecordingCameraClient::FrameNotify(IKDX_I2CInterface* source) {
    // onNotify runs before the lock is taken, so it may call notifications() without deadlocking.
    if (onNotify) onNotify(source);
    std::lock_guard<std::mutex> lock(mMutex);
    mNotifications.push_back({source, std::this_thread::get_id()});
}

std::vector<RecordingCameraClient::Notification> RecordingCameraClient::notifications() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mNotifications;
}

// Both views are read before the script is queued. If either is null, the default result comes
// back (initAnswer 0) and nothing runs. result is captured by reference, which holds up because
// runOnWorker waits for the script.
CameraSetUp setUpCamera(IKDX_CameraNotifyClient* client, KDX_DWORD width, KDX_DWORD height,
                        int createCalls) {
    CameraSetUp result;
    IKDX_CameraInterface* const cameraView = camera();
    IKDX_BuffersAllocator* const allocator = buffersAllocator();
    if (cameraView == nullptr || allocator == nullptr) return result;
    runOnWorker([&] {
        cameraView->CI_RegisterNotifyClient(client);
        // Height comes first in the initializer.
        const CKDX_Camera_InitParams params{height, width};
        result.initAnswer = cameraView->CI_Init(params);
        for (int i = 0; i < createCalls; ++i) {
            void* buffer = nullptr;
            result.createAnswers.push_back(allocator->CreateBuffer(&buffer));
            // A call that leaves the buffer null adds an answer but no buffer, so buffers can be
            // shorter than createAnswers.
            if (buffer != nullptr) result.buffers.push_back(buffer);
        }
    });
    return result;
}

void RecordingIoClient::StatusChanged(bool high) {
    // onReport runs outside the lock, so it may call reports() without deadlocking.
    if (onReport) onReport(high);
    // Last: a waiting test may destroy the client as soon as it sees the report.
    std::lock_guard<std::mutex> lock(mMutex);
    mReports.push_back({high, std::this_thread::get_id()});
    mChanged.notify_all();
}

std::vector<RecordingIoClient::Report> RecordingIoClient::waitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mMutex);
    // After 10 s the wait gives up and returns what has arrived, which may be fewer than count
    // reports.
    mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return mReports.size() >= count; });
    return mReports;
}

std::vector<RecordingIoClient::Report> RecordingIoClient::reports() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mReports;
}

} // namespace cvtest::kdx

using cvtest::kdx::Library;
using cvtest::kdx::Setter;

extern "C" {

CV_EXPORT int KDX_SetStorageInterface(IKDX_StorageInterface* storage, KDX_StorageArea area,
                                      int flags) {
    // The area goes first in args, so that storage(area) can match it as args[0].
    return Library::get().record(Setter::Storage, storage, nullptr, {area, flags});
}

CV_EXPORT int KDX_SetScanengineI2CInterface(IKDX_I2CInterface* i2c, IKDX_CameraInterface* camera,
                                            int flags) {
    // The camera view is recorded as `second`, where camera() reads it.
    return Library::get().record(Setter::ScanengineI2C, i2c, camera, {flags});
}

CV_EXPORT int KDX_SetBuffersAllocatorInterface(IKDX_BuffersAllocator* allocator, int flags) {
    return Library::get().record(Setter::BuffersAllocator, allocator, nullptr, {flags});
}

CV_EXPORT int KDX_SetScanengineUsartInterface(IKDX_USART_ScanengineInterface* usart, int flags) {
    return Library::get().record(Setter::ScanengineUsart, usart, nullptr, {flags});
}

// A variant of the library without this setter checks the bridge's refusal to go on.
#ifndef FAKEKDX_WITHOUT_SPI_SETTER
CV_EXPORT int KDX_SetScanengineSpiInterface(IKDX_SPI_ScanengineInterface* spi, int flags) {
    return Library::get().record(Setter::ScanengineSpi, spi, nullptr, {flags});
}
#endif
}
