#include "LowLevel/engine_power.h"

#include <string.h>

#include <log/log.h>

#include "LowLevel/ll_helpers.h"

namespace fz {

int EnginePower::system_boost(int on) {
    if (mPowerModule == nullptr) {
        const hw_module_t* module = nullptr;
        const int error = hw_get_module(POWER_HARDWARE_MODULE_ID, &module);
        if (error != 0 || module == nullptr) {
            __android_log_print(ANDROID_LOG_ERROR, mTag, "Couldn't load %s module (%s)", "power",
                                strerror(-error));
            return -1;
        }
        mPowerModule = reinterpret_cast<power_module_t*>(const_cast<hw_module_t*>(module));
        if (mPowerModule->init != nullptr) mPowerModule->init(mPowerModule);
    }
    if (mPowerModule->powerHint != nullptr) {
        char level[] = {on != 0 ? '2' : '0', '\0'};
        mPowerModule->powerHint(mPowerModule, POWER_HINT_VIDEO_DECODE, level);
    }
    return 0;
}

void EnginePower::switchBoost(int on) {
    if (system_boost(on) != 0) {
        __android_log_print(ANDROID_LOG_ERROR, mTag, "Cannot switch system boost to %d", on);
    }
}

void EnginePower::restartIntoApplication(const char* engine) {
    scan_power_enable(0);
    sleep_ms(1000);
    __android_log_print(ANDROID_LOG_DEBUG, mTag, "%s Powering On\n", engine);
    scan_power_enable(1);
    sleep_ms(2000);
    switchBoost(0);
}

int EnginePower::scan_power_enable(int value) {
    return write_int(kPowerEnableNode, value) == 0 ? 1 : 0;
}

} // namespace fz
