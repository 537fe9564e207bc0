// Power module stand-in: "init" and "powerHint <hint> <data> at <ms> ms" (virtual clock time)
// at debug priority under its tag, in the order the calls come.
#include <inttypes.h>

#include <hardware/power.h>
#include <log/log.h>

#include "cv/clock.h"
#include "cv/export.h"

namespace {

void init(power_module_t*) {
    ALOGD("init");
}

void powerHint(power_module_t*, power_hint_t hint, void* data) {
    ALOGD("powerHint %d %s at %" PRIu64 " ms", static_cast<int>(hint),
          data != nullptr ? static_cast<const char*>(data) : "(null)",
          cv_clock_now_ns() / 1000000u);
}

hw_module_methods_t gMethods = {.open = nullptr};

} // namespace

extern "C" {

CV_EXPORT power_module_t HMI = {
        .common =
                {
                        .tag = HARDWARE_MODULE_TAG,
                        .module_api_version = POWER_MODULE_API_VERSION_0_2,
                        .hal_api_version = HARDWARE_HAL_API_VERSION,
                        .id = POWER_HARDWARE_MODULE_ID,
                        .name = "Power module stand-in",
                        .author = "Platform team",
                        .methods = &gMethods,
                        .dso = nullptr,
                        .reserved = {},
                },
        .init = init,
        .setInteractive = nullptr,
        .powerHint = powerHint,
};
}
