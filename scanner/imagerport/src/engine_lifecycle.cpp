// The engine's life cycle: init, deinit, start, stop, enable, and the road of one frame from a
// buffer request to the frame-ready callback.
#include <stdlib.h>

#include <new>

#include <cutils/properties.h>
#include <log/log.h>

#include "engine.h"
#include "frame_pool.h"
#include "power_boost.h"

using imagerport::gEngine;

// Called from vsyncNotif after each delivered frame; while it is null, frame completions are not
// passed on.
FrameAcquiredSimpleCallback vsyncNotification = nullptr;
android::sp<CameraContext> camera;

namespace imagerport {
EngineState gEngine;
} // namespace imagerport

namespace {

// Used when the scanner.v4l.id property is unset, so that property_get yields its default "-1".
constexpr int kDefaultCameraIndex = 1;
constexpr char kDefaultClient[] = "android";

void logEntry(const char* signature) {
    ALOGI(" ## %s ## ", signature);
}

// Registered with the camera context in se_hw_init, which calls it after filling a buffer; the
// word and buffer are dropped, so the library learns only that a frame is ready.
void vsyncNotif(size_t, void*) {
    logEntry("void vsyncNotif(size_t, void*)");
    if (vsyncNotification != nullptr) vsyncNotification();
}

// Runs on the hand-off thread with the latest requested buffer; the camera context copies its next
// accepted frame into it.
void handOver(void* buffer) {
    if (camera != nullptr) camera->setFrameBuffer(buffer);
}

int cameraIndex() {
    char value[PROPERTY_VALUE_MAX];
    property_get("scanner.v4l.id", value, "-1");
    // A value that is not a number gives 0 from atoi and is used as camera index 0; only an exact
    // -1 falls back to the default.
    const int index = atoi(value);
    if (index != -1) return index;
    ALOGW("Cannot get scanner id! Falling back to default value!\n");
    return kDefaultCameraIndex;
}

bool skipsFirstFrame() {
    // Old QUARZO2 firmware gives a bad first frame after each preview restart, so se_hw_start
    // drops one frame on those engines.
    return (gEngine.readerType == 7 || gEngine.readerType == 18) && gEngine.oldFirmware;
}

// Stops the preview, closes the camera, ends the hand-off thread and releases the buffers;
// whatever does not exist is skipped.
void shutDown() {
    if (camera != nullptr) {
        // freshOpen false means the preview was started since the last open, so only then is there
        // a preview to stop.
        if (!gEngine.freshOpen) {
            gEngine.freshOpen = true;
            camera->stopPreview();
        }
        camera->closeCamera();
    }
    // Ended before the buffers are freed, so the thread cannot hand a buffer that is about to go
    // to the camera.
    imagerport::stopHandOff();
    if (imagerport::buffersAllocated()) {
        // No frame may land in a buffer once it is gone.
        if (camera != nullptr) camera->clearFrameBuffer();
        ALOGD(" Deallocate_dma_buffers \n");
        imagerport::releaseBuffers();
    }
}

int failInit(const char* message) {
    ALOGE("%s", message);
    imagerport::stopHandOff();
    return 0;
}

} // namespace

int se_hw_init(const SE_init_Parameters* params) {
    logEntry("int se_hw_init(const SE_init_Parameters*)");
    imagerport::loadPowerModule();
    if (params == nullptr) {
        ALOGE("pParams is NULL!!!");
        return 0;
    }
    // A running hand-off thread means an earlier init got at least this far; everything it set up
    // is torn down before starting again.
    if (imagerport::handOffRunning()) shutDown();

    g_cvdev.count = imagerport::kBufferCount;
    // The thread must run before frames can be requested; kNoSemaphore returns without logging
    // because nothing was started.
    switch (imagerport::startHandOff(handOver)) {
        case imagerport::HandOffStart::kStarted:
            break;
        case imagerport::HandOffStart::kNoSemaphore:
            return 0;
        case imagerport::HandOffStart::kNoThread:
            return failInit("Can't create thread\n");
    }

    const int index = cameraIndex();
    android::sp<CameraContext> next =
            new (std::nothrow) CameraContext(index, params->name ? params->name : kDefaultClient);
    if (next == nullptr) return failInit("Can't open engine\n");
    if (camera != nullptr) {
        // The camera holds its listener: close it before letting the old context go.
        camera->stopPreview();
        camera->closeCamera();
    }
    camera = next;

    // The open settles CameraContext::sWidth x sHeight, which may differ from params->width x
    // height; the buffers below take the settled size.
    if (camera->openCamera(gEngine.readerType, params->width, params->height) != android::OK) {
        return failInit("Error encountered during camera open \n");
    }
    if (!imagerport::allocateBuffers(CameraContext::sWidth, CameraContext::sHeight)) {
        return failInit("Can't allocate dma buffers\n");
    }
    ALOGD(" GetImageBuffers \n");
    // Resets the hand-out index, so memory_map starts again at buffer 0 after every init.
    g_cvdev = {imagerport::kBufferCount, 0, imagerport::gBuffers};

    ALOGD(" Register vsyncNotif\n");
    camera->setFrameCallback(vsyncNotif, 0);
    // Makes the next se_hw_start start the preview rather than only setting frames to skip.
    gEngine.freshOpen = true;
    return 1;
}

int se_hw_deinit() {
    logEntry("int se_hw_deinit()");
    shutDown();
    return 1;
}

int se_hw_start() {
    logEntry("int se_hw_start()");
    if (camera == nullptr) return 0;
    if (!imagerport::sendSystemBoost("1")) ALOGE("Failed boost 1");
    // The first start after an open starts the preview; later starts find it still running, since
    // se_hw_stop leaves it on, and only set the frames to skip: one on old QUARZO2 firmware, else
    // none.
    if (gEngine.freshOpen) {
        gEngine.freshOpen = false;
        camera->startPreview();
    } else {
        camera->skipFrame(skipsFirstFrame() ? 1 : 0);
    }
    camera->enablePreviewCallbacks();
    return 1;
}

int se_hw_stop() {
    logEntry("int se_hw_stop()");
    if (camera == nullptr) return 0;
    if (!imagerport::sendSystemBoost("0")) ALOGE("Failed boost 0");
    // The preview keeps running; only the frame callbacks stop.
    camera->disablePreviewCallbacks();
    return 1;
}

int se_hw_set_enable(int enable) {
    logEntry("int se_hw_set_enable(int)");
    if (camera == nullptr) return 0;
    android::status_t status;
    if (enable) {
        // Reopens at the size settled earlier; the reopened camera needs a fresh preview start,
        // and buffers are handed out from index 0 again.
        status = camera->openCamera(gEngine.readerType, CameraContext::sWidth,
                                    CameraContext::sHeight);
        gEngine.freshOpen = true;
        g_cvdev.index = 0;
    } else {
        if (!gEngine.freshOpen) {
            gEngine.freshOpen = true;
            camera->stopPreview();
        }
        status = camera->closeCamera();
    }
    if (status != android::OK) {
        ALOGE("Error encountered during camera open/close %d", enable);
        return 0;
    }
    return 1;
}

int se_hw_register_callback(FrameAcquiredSimpleCallback callback) {
    logEntry("int se_hw_register_callback(FrameAcquiredSimpleCallback)");
    vsyncNotification = callback;
    return 1;
}

int se_hw_memory_map(void** buffer, int* index) {
    logEntry("int se_hw_memory_map(void**, int*)");
    // Buffers go out in order, one per call: with the six-buffer pool, the seventh call answers 0
    // until init or enable resets the index.
    if (buffer == nullptr || index == nullptr || g_cvdev.index < 0) return 0;
    void* next = imagerport::bufferAt(g_cvdev.index);
    if (next == nullptr || static_cast<uint32_t>(g_cvdev.index) >= g_cvdev.count) return 0;
    *buffer = next;
    *index = g_cvdev.index++;
    return 1;
}

int se_hw_acquire_frame(int index) {
    logEntry("int se_hw_acquire_frame(int)");
    // Only replaces the pending request; the frame arrives later through the hand-off thread and
    // the camera, and ends in vsyncNotif.
    void* buffer = imagerport::bufferAt(index);
    if (buffer == nullptr) return 0;
    imagerport::requestFrame(buffer);
    return 1;
}
