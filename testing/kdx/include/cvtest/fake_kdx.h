// Stand-in for the scanning library libKDX.so (test code, never staged). It exports the five
// setters, records what the bridge hands it, answers what a test sets, and drives the handed
// objects from a worker thread of its own, as the real library drives them from its threads.
//
// A test program links libKDX.so directly; the bridge's dlopen("libKDX.so") then finds this
// copy by its name.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "cv/export.h"
#include "kdx_interfaces.h"

namespace cvtest::kdx {

enum class Setter {
    Storage,
    ScanengineI2C,
    BuffersAllocator,
    ScanengineUsart,
    ScanengineSpi,
};

// One setter call: the interface pointer (for the I2C setter also the camera view) and the
// trailing integers, e.g. {0, 2} for the first storage area.
struct SetterCall {
    Setter setter;
    void* object;
    void* second;
    std::vector<int> args;
};

// What `setter` answers from now on (1, accepted, until set).
CV_EXPORT void setAnswer(Setter setter, int answer);
// What `setter` answers to its next calls, one each; the last answer then stays.
CV_EXPORT void setAnswers(Setter setter, const std::vector<int>& answers);
// Forgets the calls so far and what the setters were told to answer.
CV_EXPORT void reset();
// Every setter call so far, in order.
CV_EXPORT std::vector<SetterCall> calls();
CV_EXPORT int callCount(Setter setter);

// The objects handed over last (null before any).
CV_EXPORT IKDX_StorageInterface* storage(int area);
CV_EXPORT IKDX_USART_ScanengineInterface* usart();
CV_EXPORT IKDX_SPI_ScanengineInterface* spi();
// The camera stub's three views (null before any).
CV_EXPORT IKDX_I2CInterface* i2c();
CV_EXPORT IKDX_CameraInterface* camera();
CV_EXPORT IKDX_BuffersAllocator* buffersAllocator();

// Runs `script` on the library's worker thread and waits until it has run.
CV_EXPORT void runOnWorker(const std::function<void()>& script);

// A line client that records every report and the thread it came on.
class CV_EXPORT RecordingIoClient : public IKDX_IOClient {
  public:
    struct Report {
        bool high;
        std::thread::id thread;
    };

    void StatusChanged(bool high) override;

    // Waits (up to 10 s) until at least `count` reports arrived; then all reports.
    std::vector<Report> waitFor(size_t count);
    std::vector<Report> reports();

    // Called on the reporting thread before each report is recorded.
    std::function<void(bool high)> onReport;

  private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Report> mReports; // guarded by mMutex
};

// A camera client that records every frame notification and the thread it came on.
class CV_EXPORT RecordingCameraClient : public IKDX_CameraNotifyClient {
  public:
    struct Notification {
        IKDX_I2CInterface* source;
        std::thread::id thread;
    };

    void FrameNotify(IKDX_I2CInterface* source) override;
    std::vector<Notification> notifications();

    // Called on the notifying thread before each notification is recorded.
    std::function<void(IKDX_I2CInterface* source)> onNotify;

  private:
    std::mutex mMutex;
    std::vector<Notification> mNotifications; // guarded by mMutex
};

// What the camera script met.
struct CameraSetUp {
    int initAnswer = 0;
    std::vector<int> createAnswers; // one per CreateBuffer call, in order
    std::vector<void*> buffers;     // the buffers created, in order
};

// The library's camera script over the views handed over last, on the worker thread:
// CI_RegisterNotifyClient(client), CI_Init(height, width), then `createCalls` CreateBuffer
// calls. Nothing runs (initAnswer 0) before the camera views were handed over.
CV_EXPORT CameraSetUp setUpCamera(IKDX_CameraNotifyClient* client, KDX_DWORD width,
                                  KDX_DWORD height, int createCalls);

} // namespace cvtest::kdx
