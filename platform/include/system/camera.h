// Camera message types and preview-callback flags shared by the camera service and its clients.
#pragma once

#include <stdint.h>

// Message types (bits) of notify and data callbacks.
enum {
    CAMERA_MSG_ERROR = 0x0001,
    CAMERA_MSG_SHUTTER = 0x0002,
    CAMERA_MSG_FOCUS = 0x0004,
    CAMERA_MSG_ZOOM = 0x0008,
    CAMERA_MSG_PREVIEW_FRAME = 0x0010,
    CAMERA_MSG_VIDEO_FRAME = 0x0020,
    CAMERA_MSG_POSTVIEW_FRAME = 0x0040,
    CAMERA_MSG_RAW_IMAGE = 0x0080,
    CAMERA_MSG_COMPRESSED_IMAGE = 0x0100,
};

// Preview-callback flags: which preview frames reach the client's data callback.
enum {
    CAMERA_FRAME_CALLBACK_FLAG_ENABLE_MASK = 0x01,
    CAMERA_FRAME_CALLBACK_FLAG_ONE_SHOT_MASK = 0x02,
    CAMERA_FRAME_CALLBACK_FLAG_COPY_OUT_MASK = 0x04,
    CAMERA_FRAME_CALLBACK_FLAG_NOOP = 0x00,
};

struct camera_face;

// Face-detection results that may come with a preview frame.
typedef struct camera_frame_metadata {
    int32_t number_of_faces;
    struct camera_face* faces;
} camera_frame_metadata_t;
