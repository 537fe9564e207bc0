/*
 * Connects to one camera, checks that it offers the scanner's preview size, and registers itself
 * as the camera's listener. Preview frames then arrive in postData, which, under mMutex, counts
 * them, drops short ones, may store them as bitmaps, and copies a whole frame into the buffer a
 * caller has requested. The skip count, callbacks flag, callback, callback word and frame count
 * are shared with that frame path and guarded by mMutex; the buffer request is an atomic that each
 * delivery takes. openCamera must succeed before preview calls reach the camera; stopPreview marks
 * parameters dirty so the next startPreview applies sWidth and sHeight again.
 */
#undef LOG_TAG
// Undefined first so that a tag defined earlier does not clash with this file's tag for the ALOG
// macros.
#define LOG_TAG "CV-SE_HAL-Cam"

#include "camera_context.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <android-base/unique_fd.h>
#include <cutils/properties.h>
#include <log/log.h>

#include "cv/clock.h"

using android::IMemory;
using android::sp;
using android::status_t;

// Logs the source line and full signature at info level on entry to each method.
#define TRACE_ENTRY() ALOGI(":(%d)%s():", __LINE__, __PRETTY_FUNCTION__)

namespace {

// With a 100 ms sleep after every failed connect, including the last, twenty failures wait about
// 2000 ms before openCamera gives up.
constexpr unsigned kConnectAttempts = 20;
constexpr int kConnectRetryMs = 100;
constexpr int kUidSelf = -1;

} // namespace

CameraContext::CameraContext(int cameraIndex, const char* clientName)
    : mCameraIndex(cameraIndex), mClientName(clientName) {}

// Preview is stopped first because stopPreview reaches the camera only while connected, and
// closeCamera drops the connection.
CameraContext::~CameraContext() {
    TRACE_ENTRY();
    stopPreview();
    closeCamera();
}

status_t CameraContext::openCamera(int readerType, int width, int height) {
    TRACE_ENTRY();
    // A second call returns OK at once, without connecting again or rechecking the preview size.
    if (mCamera != nullptr) {
        ALOGD("Camera already open! \n");
        return android::OK;
    }
    ALOGD("openCamera(camera_index is %d)\n", mCameraIndex);
    for (unsigned attempt = 1;; ++attempt) {
        mCamera = android::Camera::connect(mCameraIndex, mClientName, kUidSelf);
        if (mCamera != nullptr) break;
        ALOGW("Retry openCamera %u\n", attempt);
        cv_sleep_ms(kConnectRetryMs);
        if (attempt == kConnectAttempts) {
            ALOGE("Unable to connect to CameraService\n");
            return android::NO_INIT;
        }
    }
    mParameters.unflatten(mCamera->getParameters());

    const char* sizes = mParameters.get(android::CameraParameters::KEY_SUPPORTED_PREVIEW_SIZES);
    // A camera that lists no preview sizes counts as a mismatch.
    if (sizes == nullptr || !isPreviewCorrect(sizes, readerType, width, height)) {
        ALOG(LOG_FATAL, LOG_TAG, "Preview SIZE does not match scanner one!");
        return android::NO_INIT;
    }
    initBitmapHeader();
    // The listener is set only after the parameters and bitmap header are ready, so no frame
    // arrives before they are.
    mCamera->setListener(this);
    mConnected = true;
    return android::OK;
}

status_t CameraContext::closeCamera() {
    TRACE_ENTRY();
    if (mCamera == nullptr) return android::NO_INIT;
    mCamera->disconnect();
    mCamera.clear();
    mConnected = false;
    mPreviewRunning = false;
    // The frame count is reset under the mutex because postData increments it under the same lock.
    std::lock_guard<std::mutex> lock(mMutex);
    mFrameCount = 0;
    return android::OK;
}

status_t CameraContext::startPreview() {
    TRACE_ENTRY();
    if (mPreviewRunning || !mConnected) {
        ALOGW("Preview already running or camera not active! \n");
        return android::NO_INIT;
    }
    status_t status = android::OK;
    // Only after a stop, which sets the flag, is the preview size from sWidth and sHeight pushed
    // to the camera again.
    if (mParametersDirty) {
        mParameters.setPreviewSize(sWidth, sHeight);
        status = mCamera->setParameters(mParameters.flatten());
        mParametersDirty = false;
    }
    // OR-ing the two results leaves status nonzero if either call failed.
    status |= mCamera->startPreview();
    if (status != android::OK) {
        ALOGE("Preview start failed! \n");
        return status;
    }
    mPreviewRunning = true;

    char mode[PROPERTY_VALUE_MAX];
    // Read at each start: '2' stores every accepted frame and each delivered copy, '1' only
    // delivered copies, anything else neither.
    property_get("cv.framestore", mode, "0");
    mFrameStoreMode = mode[0] == '1' ? 1 : mode[0] == '2' ? 2 : 0;
    return status;
}

status_t CameraContext::stopPreview() {
    TRACE_ENTRY();
    if (mConnected) mCamera->stopPreview();
    mPreviewRunning = false;
    mParametersDirty = true;
    std::lock_guard<std::mutex> lock(mMutex);
    // A skip count set before stopping is discarded.
    mNumSkip = 0;
    return android::OK;
}

status_t CameraContext::enablePreviewCallbacks() {
    TRACE_ENTRY();
    if (mConnected) mCamera->setPreviewCallbackFlags(CAMERA_FRAME_CALLBACK_FLAG_ENABLE_MASK);
    std::lock_guard<std::mutex> lock(mMutex);
    // The flag gates postData even when no camera is connected.
    mCallbacksEnabled = true;
    return android::OK;
}

status_t CameraContext::disablePreviewCallbacks() {
    TRACE_ENTRY();
    if (mConnected) mCamera->setPreviewCallbackFlags(CAMERA_FRAME_CALLBACK_FLAG_NOOP);
    std::lock_guard<std::mutex> lock(mMutex);
    mCallbacksEnabled = false;
    return android::OK;
}

status_t CameraContext::skipFrame(int count) {
    TRACE_ENTRY();
    std::lock_guard<std::mutex> lock(mMutex);
    // Zero or negative counts skip nothing, since postData skips only while the count is at least
    // one.
    mNumSkip = count;
    return android::OK;
}

void CameraContext::setFrameBuffer(void* buffer) {
    TRACE_ENTRY();
    // Published without the mutex: the frame path holds it while it delivers, and the hand-off
    // thread is woken from within that delivery, so waiting for it would cost the thread a
    // second sleep per frame and, with frames back to back, could starve it.
    mRequest.store(buffer, std::memory_order_release);
}

void CameraContext::clearFrameBuffer() {
    TRACE_ENTRY();
    // Taking the mutex makes this wait for any delivery in progress, so once it returns no copy
    // into the old buffer is underway.
    std::lock_guard<std::mutex> lock(mMutex);
    mRequest.store(nullptr, std::memory_order_relaxed);
}

bool CameraContext::frameRequested() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequest.load(std::memory_order_relaxed) != nullptr;
}

void CameraContext::setFrameCallback(FrameCallback callback, uint32_t word) {
    TRACE_ENTRY();
    // Stored together under the lock so postData never sees a callback with another callback's
    // word.
    std::lock_guard<std::mutex> lock(mMutex);
    mFrameCallback = callback;
    mCallbackWord = word;
}

void CameraContext::notify(int32_t msgType, int32_t ext1, int32_t ext2) {
    TRACE_ENTRY();
    ALOGD("Notify cb: %d %d %d\n", msgType, ext1, ext2);
    if (msgType & CAMERA_MSG_FOCUS) ALOGD("AutoFocus %s \n", ext1 ? "OK" : "FAIL");
    if (msgType & CAMERA_MSG_SHUTTER) ALOGD("Shutter done \n");
    if (msgType & CAMERA_MSG_ERROR) ALOGE("Camera Test CAMERA_MSG_ERROR\n");
}

void CameraContext::postData(int32_t msgType, const sp<IMemory>& data, camera_frame_metadata_t*) {
    TRACE_ENTRY();
    if (!(msgType & CAMERA_MSG_PREVIEW_FRAME)) return;

    std::lock_guard<std::mutex> lock(mMutex);
    ++mFrameCount;
    // The frame is width times height bytes, computed in size_t; 640x480 gives 307200.
    const size_t frameSize = static_cast<size_t>(sWidth) * static_cast<size_t>(sHeight);
    const char* frame = data != nullptr ? static_cast<const char*>(data->pointer()) : nullptr;
    // A dropped frame still advances the frame count.
    if (frame == nullptr || data->size() < frameSize) {
        ALOGE("Dropping frame %d: %zu bytes, %dx%d expected", mFrameCount, frame ? data->size() : 0,
              sWidth, sHeight);
        return;
    }
    const int mode = mFrameStoreMode;
    if (mode == 2) storeBitmapImage(frame, "camera", mFrameCount);

    // The order of checks means frames with callbacks disabled do not use up the skip count, and
    // skipped frames do not use up a request.
    if (!mCallbacksEnabled) {
        ALOGI("+++ Skipping unnecessary frame ++");
    } else if (mNumSkip >= 1) {
        ALOGI("+++  Skipped invalid mNumSkip %d on %d ++", mNumSkip, mFrameCount);
        --mNumSkip;
    } else if (void* const buffer = mRequest.exchange(nullptr, std::memory_order_acquire)) {
        ALOGI("+++ BufNum to KDX %d ++", mFrameCount);
        memcpy(buffer, frame, frameSize);
        if (mode == 1 || mode == 2) {
            storeBitmapImage(static_cast<const char*>(buffer), "toKDX", mFrameCount);
        }
        // Runs with mMutex held: the callback may call setFrameBuffer, but any method that locks
        // mMutex would deadlock on the non-recursive mutex.
        if (mFrameCallback != nullptr) mFrameCallback(mCallbackWord, buffer);
    } else {
        ALOGI("+++ Skipping not requested frame %d ++", mFrameCount);
    }
}

void CameraContext::postDataTimestamp(nsecs_t timestamp, int32_t msgType, const sp<IMemory>& data) {
    TRACE_ENTRY();
    ALOGD("Recording cb: %d %lld %p\n", msgType, static_cast<long long>(timestamp), data.get());
}

void CameraContext::previewCallback(const sp<IMemory>& data) {
    TRACE_ENTRY();
    const uint8_t* p = data != nullptr ? static_cast<const uint8_t*>(data->pointer()) : nullptr;
    ALOGD("PREVIEW Callback 0x%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
    // Frames shorter than ten bytes get only their address logged.
    if (p == nullptr || data->size() < 10) return;
    ALOGD("PRV_CB: 0x%x 0x%x 0x%x 0x%x 0x%x 0x%x 0x%x 0x%x 0x%x 0x%x", p[0], p[1], p[2], p[3], p[4],
          p[5], p[6], p[7], p[8], p[9]);
}

// Returns 0 after writing exactly width times height bytes, -EINVAL for a missing or short frame,
// -errno when the open fails, and -ENOSYS for any failed or short write.
int CameraContext::saveFile(const sp<IMemory>& data, const char* path) {
    TRACE_ENTRY();
    const size_t size = static_cast<size_t>(sWidth) * static_cast<size_t>(sHeight);
    const void* frame = data != nullptr ? data->pointer() : nullptr;
    if (frame == nullptr || data->size() < size) {
        ALOGE("Buffer pointer is invalid\n");
        return -EINVAL;
    }
    const android::base::unique_fd fd(
            open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0655));
    if (fd < 0) {
        const int error = errno;
        ALOGE("Unable to open file %s %s\n", path, strerror(error));
        return -error;
    }
    const ssize_t written = write(fd.get(), frame, size);
    if (written < 0 || static_cast<size_t>(written) != size) {
        // The error code is only logged; the return value is -ENOSYS either way.
        const int error = written < 0 ? errno : EIO;
        ALOGE("Bad Write error (%d)%s\n", error, strerror(error));
        return -ENOSYS;
    }
    ALOGD("%s: buffer=%08X, size=%d stored at %s\n", "saveFile",
          static_cast<unsigned>(reinterpret_cast<uintptr_t>(frame)), static_cast<int>(size), path);
    return 0;
}

int CameraContext::getNumberOfCameras() {
    TRACE_ENTRY();
    // -1 signals that no camera is connected.
    return mConnected ? android::Camera::getNumberOfCameras() : -1;
}

status_t CameraContext::resumePreview() {
    TRACE_ENTRY();
    // Unlike startPreview, this neither checks nor sets mPreviewRunning and does not apply the
    // preview size again.
    return mConnected ? mCamera->startPreview() : android::NO_INIT;
}
