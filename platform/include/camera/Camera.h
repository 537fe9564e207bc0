// Camera client: one connection to the camera service, with preview control and the preview
// callbacks forwarded to a listener.
#pragma once

#include <stdint.h>

#include <mutex>

#include <camera/ICameraService.h>
#include "cv/export.h"

namespace android {

// Receives a camera's callbacks, on the camera service's threads.
class CameraListener : virtual public RefBase {
  public:
    virtual void notify(int32_t msgType, int32_t ext1, int32_t ext2) = 0;
    virtual void postData(int32_t msgType, const sp<IMemory>& dataPtr,
                          camera_frame_metadata_t* metadata) = 0;
    virtual void postDataTimestamp(nsecs_t timestamp, int32_t msgType,
                                   const sp<IMemory>& dataPtr) = 0;
};

class CV_EXPORT Camera : public ICameraClient {
  public:
    // Connects to camera `cameraId` for the client package; `clientUid` -1 is the caller's uid.
    // Empty when the service is unreachable or refuses.
    static sp<Camera> connect(int cameraId, const String16& clientPackageName, int clientUid);
    static int32_t getNumberOfCameras();

    // Ends the connection and drops the listener; no callback follows.
    void disconnect();
    status_t setParameters(const String8& params);
    String8 getParameters() const;
    status_t startPreview();
    void stopPreview();
    // CAMERA_FRAME_CALLBACK_FLAG_* bits.
    void setPreviewCallbackFlags(int flags);
    void setListener(const sp<CameraListener>& listener);

    // ICameraClient: forwarded to the listener.
    void notifyCallback(int32_t msgType, int32_t ext1, int32_t ext2) override;
    void dataCallback(int32_t msgType, const sp<IMemory>& data,
                      camera_frame_metadata_t* metadata) override;
    void dataCallbackTimestamp(nsecs_t timestamp, int32_t msgType,
                               const sp<IMemory>& data) override;

  private:
    Camera() = default;
    sp<ICamera> device() const;
    sp<CameraListener> listener() const;

    mutable std::mutex mLock;
    sp<ICamera> mDevice;          // guarded by mLock; empty after disconnect
    sp<CameraListener> mListener; // guarded by mLock
};

} // namespace android
