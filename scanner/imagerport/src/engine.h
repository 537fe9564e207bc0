// Process-wide state of the imager engine access, shared by the table's operations.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <utils/RefBase.h>

#include "camera_context.h"
#include "cv/export.h"
#include "cv/layout.h"
#include "scan_engine_device.h"

// A frame buffer: three address words, all holding the buffer's address (the first is the one
// handed out and filled).
struct cv_buffer {
    void* start;
    void* virt;
    void* phys;
};

// The frame-buffer pool as the scanning library's side sees it.
struct cv_device {
    uint32_t count;     // buffers in the pool
    int32_t index;      // next index memory_map hands out
    cv_buffer* buffers; // the pool's descriptor array
};

static_assert(sizeof(cv_buffer) == CV_LAYOUT(12, 24), "cv_buffer layout");
static_assert(offsetof(cv_device, buffers) == 8, "cv_device layout");
static_assert(sizeof(cv_device) == CV_LAYOUT(12, 16), "cv_device layout");

extern CV_EXPORT cv_device g_cvdev;
// The registered frame-ready callback.
extern CV_EXPORT FrameAcquiredSimpleCallback vsyncNotification;
// The process's one camera context.
extern CV_EXPORT android::sp<CameraContext> camera;

namespace imagerport {

struct EngineState {
    int readerType = 0;
    // QUARZO2 engine (reader types 7 and 18) with application firmware older than 1.2.0.1.
    bool oldFirmware = false;
    // The camera was (re)opened and the preview not started since.
    bool freshOpen = true;
};

// Used by the callers' threads only; callers keep init and deinit apart from the rest.
extern EngineState gEngine;

} // namespace imagerport

// Table operations that drive the engine's life cycle (engine_lifecycle.cpp).
int se_hw_init(const SE_init_Parameters* params);
int se_hw_deinit();
int se_hw_start();
int se_hw_stop();
int se_hw_register_callback(FrameAcquiredSimpleCallback callback);
int se_hw_memory_map(void** buffer, int* index);
int se_hw_acquire_frame(int index);
int se_hw_set_enable(int enable);
