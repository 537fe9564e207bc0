/*
 * Keeps the power module found by loadPowerModule in a file-level pointer, which sendSystemBoost
 * then uses to pass a level string as a video-decode power hint. Until a load succeeds, or when
 * the module has no hint entry, sending does nothing and answers false.
 */
#include "power_boost.h"

#include <string.h>

#include <hardware/power.h>
#include <log/log.h>

namespace imagerport {

namespace {
// Loaded by init; used by start and stop on the callers' threads.
power_module_t* gPower = nullptr;
} // namespace

void loadPowerModule() {
    const hw_module_t* module = nullptr;
    const int result = hw_get_module(POWER_HARDWARE_MODULE_ID, &module);
    if (result != 0 || module == nullptr) {
        ALOGE("Couldn't load %s module (%s)", POWER_HARDWARE_MODULE_ID, strerror(-result));
        return;
    }
    gPower = reinterpret_cast<power_module_t*>(const_cast<hw_module_t*>(module));
    if (gPower->init != nullptr) gPower->init(gPower);
}

bool sendSystemBoost(const char* level) {
    if (gPower == nullptr || gPower->powerHint == nullptr) return false;
    gPower->powerHint(gPower, POWER_HINT_VIDEO_DECODE, const_cast<char*>(level));
    return true;
}

} // namespace imagerport
