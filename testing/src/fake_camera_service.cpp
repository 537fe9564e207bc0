/*
 * A fake camera service that records how clients use it. Each camera entry holds parameters,
 * preview state, configured failure statuses and call counts. connect hands out at most one
 * Connection per camera at a time. A Connection's calls change its entry under the service mutex,
 * and do nothing or answer NO_INIT once the connection is gone. Frames are delivered on a
 * dedicated service thread: the senders queue a Job and block until the thread marks it done, and
 * the thread calls the client's dataCallback with the lock released. The destructor unregisters
 * the service and stops the thread.
 */
#include "cvtest/fake_camera_service.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <camera/CameraParameters.h>
#include <camera/ICameraService.h>

using android::ICamera;
using android::ICameraClient;
using android::IMemory;
using android::sp;
using android::status_t;
using android::String16;
using android::String8;

namespace cvtest {

// Builds a luma plane of width*height bytes counting up from seed and wrapping at 256, followed by
// a half-size chroma area filled with 0x80. Example: 4x2 with seed 250 gives luma 250..255, 0, 1,
// then four 0x80 bytes.
std::vector<uint8_t> nv21Frame(int width, int height, uint8_t seed) {
    const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> frame(luma + luma / 2, 0x80);
    for (size_t i = 0; i < luma; ++i)
        frame[i] = static_cast<uint8_t>(seed + i);
    return frame;
}

namespace {

// IMemory over an owned byte vector. pointer() drops const because the interface returns void*.
class FrameMemory : public IMemory {
  public:
    explicit FrameMemory(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}
    void* pointer() const override { return const_cast<uint8_t*>(mBytes.data()); }
    size_t size() const override { return mBytes.size(); }

  private:
    const std::vector<uint8_t> mBytes;
};

// Monotonic time in nanoseconds, used to stamp the moment a frame callback is entered.
int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

} // namespace

sp<IMemory> frameMemory(std::vector<uint8_t> frame) {
    return new FrameMemory(std::move(frame));
}

class FakeCameraService::Service : public android::ICameraService {
  public:
    class Connection;

    // One entry per camera id. The status fields are what setParameters and startPreview answer;
    // the counters and histories keep every call.
    struct Camera {
        bool offersSizes = false;
        std::string sizes;
        android::CameraParameters params;
        status_t setParametersStatus = android::OK;
        status_t startPreviewStatus = android::OK;
        sp<Connection> connection; // the connected client, if any
        bool preview = false;
        int flags = 0;
        int disconnects = 0;
        int startPreviewCalls = 0;
        int stopPreviewCalls = 0;
        std::vector<std::string> sentParameters;
        std::vector<int> flagHistory;
    };

    // Every call finds its camera through cameraLocked, so once the connection is disconnected or
    // replaced the call finds nothing.
    class Connection : public ICamera {
      public:
        Connection(sp<Service> service, int id, sp<ICameraClient> client)
            : mService(std::move(service)), mId(id), mClient(std::move(client)) {}

        void disconnect() override { mService->disconnect(this); }
        // Every string sent is recorded, even when the configured status is a failure, but
        // parameters are applied only on OK.
        status_t setParameters(const String8& params) override {
            std::lock_guard<std::mutex> lock(mService->mMutex);
            Camera* c = mService->cameraLocked(this);
            if (c == nullptr) return android::NO_INIT;
            c->sentParameters.push_back(params.string());
            if (c->setParametersStatus == android::OK) c->params.unflatten(params);
            return c->setParametersStatus;
        }
        String8 getParameters() const override {
            std::lock_guard<std::mutex> lock(mService->mMutex);
            Camera* c = mService->cameraLocked(this);
            return c == nullptr ? String8() : c->params.flatten();
        }
        status_t startPreview() override {
            std::lock_guard<std::mutex> lock(mService->mMutex);
            Camera* c = mService->cameraLocked(this);
            if (c == nullptr) return android::NO_INIT;
            ++c->startPreviewCalls;
            if (c->startPreviewStatus == android::OK) c->preview = true;
            return c->startPreviewStatus;
        }
        void stopPreview() override {
            std::lock_guard<std::mutex> lock(mService->mMutex);
            if (Camera* c = mService->cameraLocked(this)) {
                ++c->stopPreviewCalls;
                c->preview = false;
            }
        }
        void setPreviewCallbackFlag(int flags) override {
            std::lock_guard<std::mutex> lock(mService->mMutex);
            if (Camera* c = mService->cameraLocked(this)) {
                c->flags = flags;
                c->flagHistory.push_back(flags);
            }
        }

        const sp<Service> mService; // set in ctor, never changes
        const int mId;              // set in ctor, never changes
        sp<ICameraClient> mClient;  // guarded by the service's mutex; dropped on disconnect
    };

    // The thread starts in the member initialiser. mThread is declared last, so every other member
    // is initialised before deliveryLoop runs.
    Service() : mThread([this] { deliveryLoop(); }) {}

    // Setting mQuit makes deliveryLoop leave any streaming loop and mark the queued jobs done, so
    // their blocked senders wake.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mQuit = true;
            // Break the service <-> connection <-> client cycles of clients that never
            // disconnected.
            for (auto& [id, camera] : mCameras) {
                if (camera.connection != nullptr) camera.connection->mClient.clear();
                camera.connection.clear();
            }
        }
        mCond.notify_all();
        mThread.join();
    }

    int32_t getNumberOfCameras() override {
        std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<int32_t>(mCameras.size());
    }

    // Every attempt is logged, and accepted is set only on success. An unknown id answers NO_INIT.
    // While mFailConnects is positive, each attempt on a known camera uses one up and answers
    // -EBUSY. A camera that already has a connection also answers -EBUSY. A new connection resets
    // preview and flags.
    status_t connect(const sp<ICameraClient>& client, int cameraId, const String16& name, int uid,
                     sp<ICamera>& device) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mConnects.push_back({cameraId, String8(name).string(), uid, false});
        const auto it = mCameras.find(cameraId);
        if (it == mCameras.end()) return android::NO_INIT;
        if (mFailConnects > 0) {
            --mFailConnects;
            return -EBUSY;
        }
        Camera& c = it->second;
        if (c.connection != nullptr) return -EBUSY;
        c.connection = new Connection(this, cameraId, client);
        c.preview = false;
        c.flags = 0;
        mConnects.back().accepted = true;
        device = c.connection;
        return android::OK;
    }

    // The connected camera of `connection`, or nullptr once it disconnected.
    Camera* cameraLocked(const Connection* connection) {
        const auto it = mCameras.find(connection->mId);
        if (it == mCameras.end() || it->second.connection != connection) return nullptr;
        return &it->second;
    }

    // Throws out_of_range for an unknown id; the callers hold mMutex.
    Camera& camera(int id) {
        const auto it = mCameras.find(id);
        if (it == mCameras.end()) throw std::out_of_range("no camera " + std::to_string(id));
        return it->second;
    }

    // A second disconnect finds no camera and returns at once. Otherwise this waits for any
    // callback into this connection to finish, so the client is not called after disconnect
    // returns. `keep` and `client` are declared outside the locked block, so they are released
    // only after the lock is dropped.
    void disconnect(Connection* connection) {
        sp<ICameraClient> client;
        sp<Connection> keep;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            Camera* c = cameraLocked(connection);
            if (c == nullptr) return;
            keep = std::move(c->connection);
            c->preview = false;
            c->flags = 0;
            ++c->disconnects;
            // A callback in progress ends before the connection does (unless it is the
            // callback itself that disconnects).
            if (std::this_thread::get_id() != mThread.get_id()) {
                mCond.wait(lock, [&] { return mDelivering != connection; });
            }
            client = std::move(connection->mClient);
        }
    }

    // Runs one job on the service thread and waits for it; answers the frames delivered.
    int deliver(int id, const sp<IMemory>& frame, const std::function<bool()>* more,
                int64_t* enteredNs) {
        std::unique_lock<std::mutex> lock(mMutex);
        camera(id); // throws for an unknown camera
        Job job{id, frame, more};
        mJobs.push_back(&job);
        mCond.notify_all();
        mCond.wait(lock, [&] { return job.done; });
        if (enteredNs != nullptr) *enteredNs = job.enteredNs;
        return job.delivered;
    }

    mutable std::mutex mMutex;
    std::map<int, Camera> mCameras; // guarded by mMutex
    std::vector<Connect> mConnects; // guarded by mMutex
    int mFailConnects = 0;          // guarded by mMutex

  private:
    struct Job {
        int id;
        sp<IMemory> frame;
        const std::function<bool()>* more; // null: one frame
        bool done = false;
        int delivered = 0;
        int64_t enteredNs = 0; // of the last frame delivered
    };

    // Sends one frame of `job` to the camera's client, if it wants frames.
    void deliverOneLocked(std::unique_lock<std::mutex>& lock, Job* job) {
        Camera& c = mCameras.at(job->id);
        const bool wanted = c.connection != nullptr && c.preview &&
                            (c.flags & CAMERA_FRAME_CALLBACK_FLAG_ENABLE_MASK) != 0;
        if (!wanted) return;
        const sp<ICameraClient> client = c.connection->mClient;
        mDelivering = c.connection.get();
        lock.unlock();
        job->enteredNs = steadyNs();
        client->dataCallback(CAMERA_MSG_PREVIEW_FRAME, job->frame, nullptr);
        lock.lock();
        mDelivering = nullptr;
        ++job->delivered;
    }

    // Runs jobs one at a time in queue order. For a streaming job, more() is called without the
    // lock before each frame, and the job stops when it returns false or stop is requested.
    // Example: a more() that answers true, true, false delivers at most two frames. Jobs still
    // queued at quit are marked done with zero frames delivered.
    void deliveryLoop() {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mCond.wait(lock, [&] { return mQuit || !mJobs.empty(); });
            if (mQuit) break;
            Job* job = mJobs.front();
            mJobs.pop_front();
            if (job->more == nullptr) {
                deliverOneLocked(lock, job);
            } else {
                for (;;) {
                    lock.unlock();
                    const bool more = (*job->more)();
                    lock.lock();
                    if (!more || mQuit) break;
                    deliverOneLocked(lock, job);
                }
            }
            job->done = true;
            mCond.notify_all();
        }
        for (Job* job : mJobs)
            job->done = true;
        mJobs.clear();
        mCond.notify_all();
    }

    std::condition_variable mCond;
    std::deque<Job*> mJobs;                  // guarded by mMutex; owned by their senders
    const Connection* mDelivering = nullptr; // guarded by mMutex
    bool mQuit = false;                      // guarded by mMutex
    std::thread mThread;                     // started in ctor, joined by stop()
};

// Registers the service when constructed; the destructor unregisters it before stopping the
// delivery thread.
FakeCameraService::FakeCameraService() : mService(new Service()) {
    cv::setCameraService(mService);
}

FakeCameraService::~FakeCameraService() {
    cv::setCameraService(nullptr);
    mService->stop();
}

// Creates the entry for `id` or reuses an existing one. A null supportedSizes leaves the
// supported-sizes key unset.
void FakeCameraService::addCamera(int id, const char* supportedSizes) {
    std::lock_guard<std::mutex> lock(mService->mMutex);
    Service::Camera& c = mService->mCameras[id];
    if (supportedSizes != nullptr) {
        c.params.set(android::CameraParameters::KEY_SUPPORTED_PREVIEW_SIZES, supportedSizes);
    }
}

// Sets how many upcoming connects on known cameras answer -EBUSY, replacing any count that is
// left.
void FakeCameraService::failConnects(int count) {
    std::lock_guard<std::mutex> lock(mService->mMutex);
    mService->mFailConnects = count;
}

void FakeCameraService::setParametersStatus(int id, status_t status) {
    std::lock_guard<std::mutex> lock(mService->mMutex);
    mService->camera(id).setParametersStatus = status;
}

void FakeCameraService::setStartPreviewStatus(int id, status_t status) {
    std::lock_guard<std::mutex> lock(mService->mMutex);
    mService->camera(id).startPreviewStatus = status;
}

std::vector<FakeCameraService::Connect> FakeCameraService::connects() const {
    std::lock_guard<std::mutex> lock(mService->mMutex);
    return mService->mConnects;
}

bool FakeCameraService::connected(int id) const {
    std::lock_guard<std::mutex> lock(mService->mMutex);
    return mService->camera(id).connection != nullptr;
}

bool FakeCameraService::previewRunning(int id) const {
    std::lock_guard<std::mutex> lock(mService->mMutex);
    return mService->camera(id).preview;
}

int FakeCameraService::disconnects(int id) const {
    std::lock_guard<std::mutex> lock(mService->mMutex);
    return mService->camera(id).disconnects;
}

int FakeCameraService::startPreviewCalls(int id) const {
    std::lock_guard<std::mutex> lock(mService->mMutex);
    return mService->camera(id).startPreviewCalls;
}

int FakeCameraService::stopPreviewCalls(int id) const {
    std::lock_guard<std::mutex> lock(mService->mMutex);
    return mService->camera(id).stopPreviewCalls;
}

std::vector<std::string> FakeCameraService::sentParameters(int id) const {
    std::lock_guard<std::mutex> lock(mService->mMutex);
    return mService->camera(id).sentParameters;
}

// Answers an empty string when no preview size has been set.
std::string FakeCameraService::previewSize(int id) const {
    std::lock_guard<std::mutex> lock(mService->mMutex);
    const char* size = mService->camera(id).params.get(android::CameraParameters::KEY_PREVIEW_SIZE);
    return size ? size : "";
}

std::vector<int> FakeCameraService::callbackFlags(int id) const {
    std::lock_guard<std::mutex> lock(mService->mMutex);
    return mService->camera(id).flagHistory;
}

bool FakeCameraService::sendPreviewFrame(int id, std::vector<uint8_t> frame) {
    return sendPreviewFrame(id, frameMemory(std::move(frame)));
}

// True only when the one frame was actually delivered, which needs the camera connected,
// previewing and with frame callbacks enabled.
bool FakeCameraService::sendPreviewFrame(int id, const sp<IMemory>& frame, int64_t* enteredNs) {
    return mService->deliver(id, frame, nullptr, enteredNs) == 1;
}

// Answers the number of frames delivered. `more` is called on the service thread, so it must stay
// valid until this returns.
int FakeCameraService::streamPreviewFrames(int id, const sp<IMemory>& frame,
                                           const std::function<bool()>& more) {
    return mService->deliver(id, frame, &more, nullptr);
}

} // namespace cvtest
