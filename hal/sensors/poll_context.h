// The poll device: routes the sensor service's requests to the drivers by handle and gathers
// the events of every driver and of the flush pipe.
#pragma once

#include <hardware/sensors.h>
#include <poll.h>

#include <android-base/unique_fd.h>

#include <memory>
#include <vector>

#include "sensor_base.h"

struct sensors_poll_context_t {
    sensors_poll_device_1_t device; // first: the device pointer is the context pointer

    explicit sensors_poll_context_t(const hw_module_t* module);
    ~sensors_poll_context_t();
    sensors_poll_context_t(const sensors_poll_context_t&) = delete;
    sensors_poll_context_t& operator=(const sensors_poll_context_t&) = delete;

    int activate(int handle, int enabled);
    int setDelay(int handle, int64_t ns);
    int pollEvents(sensors_event_t* data, int count);
    int batch(int handle, int flags, int64_t period_ns, int64_t timeout);
    int flush(int handle);

  private:
    // Driver index of a handle, or -EINVAL after the failure lines (`failureLine` names the
    // request).
    int handleToDriver(int handle, const char* failureLine) const;
    // The period line of the builds that trace periods; `function` names the request.
    static void tracePeriod(const char* function, int64_t ns);
    // Reads driver i if it is ready or pending; answers the events written.
    int readDriver(size_t i, sensors_event_t* data, int count);
    // Whether a driver holds events it has not handed out yet.
    bool anyPending() const;

    // Empties the wake-up counter when the poll reported it.
    void takeWake();

    // set in ctor, never change (the poll thread may take a hung-up entry out of pollFds)
    std::vector<std::unique_ptr<SensorBase>> drivers;
    // The drivers', the flush pipe's read end, then the wake-up counter.
    std::vector<pollfd> pollFds;
    size_t flushIndex = 0;
    size_t wakeIndex = 0;
    int flushWriteFd = -1;
    // Signalled by a driver that holds an event or asks for a pass while the poll waits.
    android::base::unique_fd wakeFd;
};
