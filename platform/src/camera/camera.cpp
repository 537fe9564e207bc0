/*
 * Client side of the camera. A process-wide service pointer is set by setCameraService, and
 * Camera::connect uses it to get an ICamera device for a new Camera. Each Camera guards its device
 * and listener with mLock. Forwarding calls copy the sp under the lock and call out without it,
 * and the copy keeps the device alive through a racing disconnect. Service callbacks reach the
 * listener the same way, so once disconnect clears the listener, later callbacks are dropped.
 */
#include "camera/Camera.h"

#include <mutex>

namespace cv {

namespace {
std::mutex gServiceMutex;
android::sp<android::ICameraService> gService; // guarded by gServiceMutex
} // namespace

void setCameraService(const android::sp<android::ICameraService>& service) {
    std::lock_guard<std::mutex> lock(gServiceMutex);
    gService = service;
}

android::sp<android::ICameraService> cameraService() {
    std::lock_guard<std::mutex> lock(gServiceMutex);
    return gService;
}

} // namespace cv

namespace android {

sp<Camera> Camera::connect(int cameraId, const String16& clientPackageName, int clientUid) {
    const sp<ICameraService> service = cv::cameraService();
    // With no service set, connect returns null and creates nothing.
    if (service == nullptr) return nullptr;
    sp<Camera> camera = new Camera();
    sp<ICamera> device;
    // The new Camera is given to the service as the callback target before its device is known;
    // callbacks made before a listener is set find none and are dropped.
    if (service->connect(camera, cameraId, clientPackageName, clientUid, device) != OK ||
        device == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(camera->mLock);
    camera->mDevice = device;
    return camera;
}

int32_t Camera::getNumberOfCameras() {
    const sp<ICameraService> service = cv::cameraService();
    // Reports 0 cameras when no service is set.
    return service == nullptr ? 0 : service->getNumberOfCameras();
}

sp<ICamera> Camera::device() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mDevice;
}

sp<CameraListener> Camera::listener() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mListener;
}

// Clearing the listener first drops any later callbacks, and moving mDevice out makes a second
// disconnect a no-op.
void Camera::disconnect() {
    sp<ICamera> device;
    {
        std::lock_guard<std::mutex> lock(mLock);
        mListener.clear();
        device = std::move(mDevice);
    }
    // Outside the lock: the service waits for a callback in progress, which takes mLock.
    if (device != nullptr) device->disconnect();
}

status_t Camera::setParameters(const String8& params) {
    const sp<ICamera> d = device();
    // NO_INIT once the device has been disconnected.
    return d == nullptr ? NO_INIT : d->setParameters(params);
}

String8 Camera::getParameters() const {
    const sp<ICamera> d = device();
    return d == nullptr ? String8() : d->getParameters();
}

status_t Camera::startPreview() {
    const sp<ICamera> d = device();
    return d == nullptr ? NO_INIT : d->startPreview();
}

void Camera::stopPreview() {
    if (const sp<ICamera> d = device()) d->stopPreview();
}

void Camera::setPreviewCallbackFlags(int flags) {
    if (const sp<ICamera> d = device()) d->setPreviewCallbackFlag(flags);
}

void Camera::setListener(const sp<CameraListener>& listener) {
    std::lock_guard<std::mutex> lock(mLock);
    mListener = listener;
}

void Camera::notifyCallback(int32_t msgType, int32_t ext1, int32_t ext2) {
    if (const sp<CameraListener> l = listener()) l->notify(msgType, ext1, ext2);
}

void Camera::dataCallback(int32_t msgType, const sp<IMemory>& data,
                          camera_frame_metadata_t* metadata) {
    if (const sp<CameraListener> l = listener()) l->postData(msgType, data, metadata);
}

void Camera::dataCallbackTimestamp(nsecs_t timestamp, int32_t msgType, const sp<IMemory>& data) {
    if (const sp<CameraListener> l = listener()) l->postDataTimestamp(timestamp, msgType, data);
}

} // namespace android
