// The imager engine's link to the camera service: connects the camera carrying the engine's
// image sensor, settles the frame size, runs the preview and copies the requested preview
// frame's luminance plane into the buffer handed to it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <mutex>

#include <camera/Camera.h>
#include <camera/CameraParameters.h>
#include <utils/String16.h>

class CameraContext : public android::CameraListener {
  public:
    // Called with the callback word and the filled buffer, under the context's mutex.
    using FrameCallback = void (*)(size_t word, void* buffer);

    CameraContext(int cameraIndex, const char* clientName);
    ~CameraContext() override;

    android::status_t openCamera(int readerType, int width, int height);
    android::status_t closeCamera();
    android::status_t startPreview();
    android::status_t stopPreview();
    android::status_t enablePreviewCallbacks();
    android::status_t disablePreviewCallbacks();
    android::status_t skipFrame(int count);
    // The next accepted preview frame is copied into `buffer`; never waits for a delivery in
    // progress.
    void setFrameBuffer(void* buffer);
    // Withdraws the requested buffer; a copy in progress ends first.
    void clearFrameBuffer();
    // Whether a request waits to be served; a delivery in progress ends first.
    bool frameRequested() const;
    void setFrameCallback(FrameCallback callback, uint32_t word);

    // Settles sWidth x sHeight from the camera's supported sizes, the requested size and the
    // reader type.
    static bool isPreviewCorrect(const char* sizes, int readerType, int width, int height);
    // Builds the frame-dump header from sWidth x sHeight.
    static bool initBitmapHeader();
    // Writes /tmp/Frame_<name>_<number>.bmp from a frame of the dump header's size.
    static void storeBitmapImage(const char* buffer, const char* name, int number);

    // CameraListener, on the camera client's threads.
    void notify(int32_t msgType, int32_t ext1, int32_t ext2) override;
    void postData(int32_t msgType, const android::sp<android::IMemory>& data,
                  camera_frame_metadata_t* metadata) override;
    void postDataTimestamp(nsecs_t timestamp, int32_t msgType,
                           const android::sp<android::IMemory>& data) override;

    // Diagnosis helpers.
    void previewCallback(const android::sp<android::IMemory>& data);
    int saveFile(const android::sp<android::IMemory>& data, const char* path);
    int getNumberOfCameras();
    android::status_t resumePreview();

    // Frame size settled by the last size check; shared with the engine access.
    static int32_t sWidth;
    static int32_t sHeight;

  private:
    // set in ctor, never change
    const int mCameraIndex;
    const android::String16 mClientName;

    // used on the callers' threads only
    bool mParametersDirty = true;
    bool mConnected = false;
    bool mPreviewRunning = false;
    android::sp<android::Camera> mCamera;
    android::CameraParameters mParameters;

    // written by startPreview, read by the frame path
    std::atomic<int> mFrameStoreMode{0};

    mutable std::mutex mMutex;
    FrameCallback mFrameCallback = nullptr; // guarded by mMutex
    uint32_t mCallbackWord = 0;             // guarded by mMutex
    int32_t mNumSkip = 0;                   // guarded by mMutex
    bool mCallbacksEnabled = false;         // guarded by mMutex
    int32_t mFrameCount = 0;                // guarded by mMutex

    // The buffer the next accepted frame goes into, null when none is requested: set by the
    // hand-off thread, taken by the frame path under mMutex, withdrawn under mMutex.
    std::atomic<void*> mRequest{nullptr};
};
