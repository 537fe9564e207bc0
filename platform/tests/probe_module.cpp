// A module for the loader tests: record id "probe", or no record at all with PROBE_NO_RECORD.
#include "cv/export.h"
#include "hardware/hardware.h"

extern "C" {

#ifndef PROBE_NO_RECORD
CV_EXPORT hw_module_t HMI = {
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
CV_EXPORT int probe_without_record = 1;
#endif
}
