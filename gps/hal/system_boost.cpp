#include <string.h>

#include <hardware/power.h>
#include <log/log.h>

#include "gps_glue.h"

namespace {
// Loaded on the first successful call and kept for the life of the process; only the driver's
// control thread switches the receiver.
power_module_t* gPowerModule = nullptr;
} // namespace

int gps_system_boost(int on) {
    if (gPowerModule == nullptr) {
        const hw_module_t* module = nullptr;
        const int error = hw_get_module(POWER_HARDWARE_MODULE_ID, &module);
        if (error != 0 || module == nullptr) {
            ALOGE("Couldn't load %s module (%s)", "power", strerror(-error));
            return -1;
        }
        gPowerModule = reinterpret_cast<power_module_t*>(const_cast<hw_module_t*>(module));
        if (gPowerModule->init != nullptr) gPowerModule->init(gPowerModule);
    }
    if (gPowerModule->powerHint == nullptr) return 0;
    char level[] = {on != 0 ? '2' : '0', '\0'};
    gPowerModule->powerHint(gPowerModule, POWER_HINT_VIDEO_DECODE, level);
    return 0;
}
