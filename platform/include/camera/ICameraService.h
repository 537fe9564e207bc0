// The camera service as the camera client reaches it. On the unit the service is a separate
// process behind binder; on the host it is an object in the same process that a test installs
// (cv::setCameraService). The service calls the client back on threads of its own.
#pragma once

#include <stdint.h>

#include <binder/IMemory.h>
#include <system/camera.h>
#include <utils/Errors.h>
#include <utils/RefBase.h>
#include <utils/String16.h>
#include <utils/String8.h>
#include <utils/Timers.h>
#include "cv/export.h"

namespace android {

// Callbacks of one connection, called on service threads.
class ICameraClient : public virtual RefBase {
  public:
    virtual void notifyCallback(int32_t msgType, int32_t ext1, int32_t ext2) = 0;
    virtual void dataCallback(int32_t msgType, const sp<IMemory>& data,
                              camera_frame_metadata_t* metadata) = 0;
    virtual void dataCallbackTimestamp(nsecs_t timestamp, int32_t msgType,
                                       const sp<IMemory>& data) = 0;
};

// One connection to a camera.
class ICamera : public virtual RefBase {
  public:
    // Ends the connection: no callback reaches the client once this has returned.
    virtual void disconnect() = 0;
    virtual status_t setParameters(const String8& params) = 0;
    virtual String8 getParameters() const = 0;
    virtual status_t startPreview() = 0;
    virtual void stopPreview() = 0;
    // CAMERA_FRAME_CALLBACK_FLAG_* bits.
    virtual void setPreviewCallbackFlag(int flags) = 0;
};

class ICameraService : public virtual RefBase {
  public:
    virtual int32_t getNumberOfCameras() = 0;
    // `clientUid` -1 stands for the calling process's uid. Fills `device` on OK.
    virtual status_t connect(const sp<ICameraClient>& client, int cameraId,
                             const String16& clientPackageName, int clientUid,
                             sp<ICamera>& device) = 0;
};

} // namespace android

namespace cv {

// Host only: the process's camera service (none: every connection fails).
CV_EXPORT void setCameraService(const android::sp<android::ICameraService>& service);
CV_EXPORT android::sp<android::ICameraService> cameraService();

} // namespace cv
