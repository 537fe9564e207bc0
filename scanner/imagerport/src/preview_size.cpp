// Frame size check: the camera's supported preview sizes against the requested size and the
// sizes each engine family can work with.
#undef LOG_TAG
#define LOG_TAG "CV-SE_HAL-Cam"

#include <stdlib.h>

#include <log/log.h>

#include "camera_context.h"

int32_t CameraContext::sWidth = 0;
int32_t CameraContext::sHeight = 0;

namespace {

enum class SizeRule { kQuarzo2, kQuarzo, kNone };

SizeRule sizeRuleFor(int readerType) {
    switch (readerType) {
        case 7:  // QUARZO2
        case 10: // QUARZO2_RED
        case 18: // QUARZO2_CV
            return SizeRule::kQuarzo2;
        case 6: // QUARZO
        case 9: // QUARZO_RED
            return SizeRule::kQuarzo;
        default:
            return SizeRule::kNone;
    }
}

// Finds (width, height) in "WxH,WxH,..." and settles it as the frame size. False for a
// malformed list (logged).
bool findSize(const char* sizes, int width, int height) {
    const char* p = sizes;
    for (;;) {
        char* end;
        const long w = strtol(p, &end, 10);
        if (*end != 'x') {
            ALOGE("Cannot find delimeter (%c) in str=%s", 'x', sizes);
            return false;
        }
        const long h = strtol(end + 1, &end, 10);
        if (*end != ',' && *end != '\0') {
            ALOGE("Cannot find delimeter (%c) in str=%s", ',', sizes);
            return false;
        }
        if (w == width && h == height) {
            ALOGI("Camera supports correctly %dx%d", width, height);
            CameraContext::sWidth = width;
            CameraContext::sHeight = height;
            return true;
        }
        if (*end == '\0') return true;
        p = end + 1;
    }
}

} // namespace

bool CameraContext::isPreviewCorrect(const char* sizes, int readerType, int width, int height) {
    if (!findSize(sizes, width, height)) return false;
    if (sWidth == 0 || sHeight == 0) {
        ALOG(LOG_FATAL, LOG_TAG, "Cannot find a compatible resolution at all! Giving up");
        return false;
    }
    switch (sizeRuleFor(readerType)) {
        case SizeRule::kQuarzo2:
            // The engine's own frames are 960 rows high (1280 or 1408 wide).
            if (sHeight != 960) {
                ALOGE("Detected preview size for QUARZO2 is wrong! Forcing it... expect problems!");
                sWidth = 1280;
                sHeight = 960;
            }
            return true;
        case SizeRule::kQuarzo:
            if (sWidth != 752 && sHeight != 480) {
                ALOGE("Detected preview size for SE4500/QUARZO is wrong! Forcing it...");
                sWidth = 752;
                sHeight = 480;
            }
            return true;
        case SizeRule::kNone:
            break;
    }
    ALOG(LOG_FATAL, LOG_TAG, "BSP_API Reader type NOT SET or NOT RECOGNIZED!");
    return false;
}
