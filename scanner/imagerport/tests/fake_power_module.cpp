/*
 * Defines the exported module record HMI as a FakePowerModule with its power_module_t base first,
 * so each callback can cast the module pointer back to the whole record. init counts its calls,
 * setInteractive does nothing, and each hint is appended together with its data read as text.
 */
#include "fake_power_module.h"
#include "cv/export.h"

namespace {

FakePowerModule* self(power_module_t* module) {
    return reinterpret_cast<FakePowerModule*>(module);
}

void fakeInit(power_module_t* module) {
    ++self(module)->initCalls;
}

void fakeSetInteractive(power_module_t*, int) {}

void fakePowerHint(power_module_t* module, power_hint_t hint, void* data) {
    // A null data pointer is recorded as "(null)", so the tests can still match it as a string.
    self(module)->hints.emplace_back(hint, data ? static_cast<const char*>(data) : "(null)");
}

hw_module_methods_t gMethods = {nullptr};

} // namespace

extern "C" {
CV_EXPORT FakePowerModule HMI = {
        {
                {HARDWARE_MODULE_TAG,
                 POWER_MODULE_API_VERSION_0_2,
                 HARDWARE_HAL_API_VERSION,
                 POWER_HARDWARE_MODULE_ID,
                 "Recording power module",
                 "tests",
                 &gMethods,
                 nullptr,
                 {}},
                fakeInit,
                fakeSetInteractive,
                fakePowerHint,
        },
        0,
        {},
};
}
