// The sensors hardware module: sensor list, poll device and its entry points.
#include <errno.h>
#include <hardware/sensors.h>

#include <new>

#include "board.h"
#include "cv/export.h"
#include "poll_context.h"

namespace {

// The framework hands back the hw_device_t or poll-device pointer that open gave out. This cast
// relies on that record starting at the same address as the context.
sensors_poll_context_t* context(void* dev) {
    return reinterpret_cast<sensors_poll_context_t*>(dev);
}

// Deletes the whole context allocated in open, so the device pointer must not be used after close.
int poll_device_close(hw_device_t* dev) {
    delete context(dev);
    return 0;
}

// Each entry point forwards to the context method of the same name and passes its result straight
// back.
int poll_device_activate(sensors_poll_device_t* dev, int handle, int enabled) {
    return context(dev)->activate(handle, enabled);
}

int poll_device_setDelay(sensors_poll_device_t* dev, int handle, int64_t ns) {
    return context(dev)->setDelay(handle, ns);
}

int poll_device_poll(sensors_poll_device_t* dev, sensors_event_t* data, int count) {
    return context(dev)->pollEvents(data, count);
}

int poll_device_batch(sensors_poll_device_1* dev, int handle, int flags, int64_t period_ns,
                      int64_t timeout) {
    return context(dev)->batch(handle, flags, period_ns, timeout);
}

int poll_device_flush(sensors_poll_device_1* dev, int handle) {
    return context(dev)->flush(handle);
}

// The module argument is unused. Every caller gets the same board table and kSensorCount.
int sensors__get_sensors_list(sensors_module_t*, const sensor_t** list) {
    *list = sensor_list_table;
    return kSensorCount;
}

// The device name is ignored. The nothrow allocation turns an out-of-memory into -ENOMEM instead
// of an exception. The hooks are filled in after construction, and the caller receives the common
// header.
int sensors__open_device(const hw_module_t* module, const char*, hw_device_t** device) {
    auto* dev = new (std::nothrow) sensors_poll_context_t(module);
    if (!dev) return -ENOMEM;
    dev->device.common.close = poll_device_close;
    dev->device.activate = poll_device_activate;
    dev->device.setDelay = poll_device_setDelay;
    dev->device.poll = poll_device_poll;
    dev->device.batch = poll_device_batch;
    dev->device.flush = poll_device_flush;
    *device = &dev->device.common;
    return 0;
}

// Open is the only method this module table supplies.
hw_module_methods_t sensors_module_methods = {
        .open = sensors__open_device,
};

} // namespace

extern "C" {

// Exported with C linkage as HMI, the symbol name the Android hardware-module loader looks up,
// with get_sensors_list as its one module-level call.
CV_EXPORT sensors_module_t HMI = {
        .common =
                {
                        .tag = HARDWARE_MODULE_TAG,
                        .module_api_version = 1,
                        .hal_api_version = 0,
                        .id = SENSORS_HARDWARE_MODULE_ID,
                        .name = "STMicroelectronics Sensor module",
                        .author = "Platform team",
                        .methods = &sensors_module_methods,
                        .dso = nullptr,
                        .reserved = {},
                },
        .get_sensors_list = sensors__get_sensors_list,
};
}
