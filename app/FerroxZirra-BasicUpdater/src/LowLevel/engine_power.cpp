/*
 * Controls engine power through a power-enable node and a system boost setting.
 * restartIntoApplication cuts power, pauses, restores it, pauses again, then turns boost off,
 * logging an error only when the boost write fails.
 */
#include "LowLevel/engine_power.h"

#include <log/log.h>

#include "LowLevel/ll_helpers.h"

namespace fz {

int EnginePower::system_boost(int on) {
    return mBoost.set(on);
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
