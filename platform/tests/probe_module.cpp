// A module for the loader tests: record id "probe", or no record at all with PROBE_NO_RECORD.
#include "hardware/hardware.h"

extern "C" {

#ifndef PROBE_NO_RECORD
__attribute__((visibility("default"))) hw_module_t HMI = {
        .tag = HARDWARE_MODULE_TAG,
        .module_api_version = HARDWARE_MODULE_API_VERSION(1, 0),
        .hal_api_version = HARDWARE_HAL_API_VERSION,
        .id = "probe",
        .name = "Loader probe",
        .author = "test",
        .methods = nullptr,
        .dso = nullptr,
        .reserved = {},
};
#else
__attribute__((visibility("default"))) int probe_without_record = 1;
#endif
}
