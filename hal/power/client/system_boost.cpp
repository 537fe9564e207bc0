/*
 * Sends the video-decode power hint to the platform power module, loading the module by id and
 * running its init on the first call; a failed load leaves mModule null, so the next call tries
 * again.
 */
#include "system_boost.h"

#include <string.h>

#include <log/log.h>

namespace cv {

int SystemBoost::set(int on) {
    if (mModule == nullptr) {
        const hw_module_t* module = nullptr;
        const int error = hw_get_module(POWER_HARDWARE_MODULE_ID, &module);
        if (error != 0 || module == nullptr) {
            __android_log_print(ANDROID_LOG_ERROR, mTag, "Couldn't load %s module (%s)", "power",
                                strerror(-error));
            return -1;
        }
        mModule = reinterpret_cast<power_module_t*>(const_cast<hw_module_t*>(module));
        if (mModule->init != nullptr) mModule->init(mModule);
    }
    if (mModule->powerHint == nullptr) return 0;
    // A one-character text: any nonzero on gives "2", zero gives "0".
    char level[] = {on != 0 ? '2' : '0', '\0'};
    mModule->powerHint(mModule, POWER_HINT_VIDEO_DECODE, level);
    return 0;
}

} // namespace cv
