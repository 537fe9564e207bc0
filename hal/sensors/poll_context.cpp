/*
 * Builds the drivers and polls their descriptors together with a flush pipe and an eventfd wake-up
 * counter. Requests from the sensor service pass through handleToDriver(), which maps a handle to
 * an index into drivers. pollEvents() waits only when nothing is held. It then drains the wake
 * counter, reads every ready or pending driver into the caller's array, and appends at most one
 * flush-complete event from the pipe.
 */
#include "poll_context.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <log/log.h>

#include "board.h"

namespace {

constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

} // namespace

sensors_poll_context_t::sensors_poll_context_t(const hw_module_t* module) {
    memset(&device, 0, sizeof(device));
    device.common.tag = HARDWARE_DEVICE_TAG;
    device.common.version = SENSORS_DEVICE_API_VERSION_1_1;
    device.common.module = const_cast<hw_module_t*>(module);

    // The index layout depends on this order: driver i sits at pollFds[i], then come the flush
    // pipe at flushIndex and the counter at wakeIndex.
    drivers = createDrivers();
    for (const auto& driver : drivers)
        pollFds.push_back({driver->getFd(), POLLIN, 0});

    int pipeFds[2];
    // Non-blocking, so neither flush() nor the poll thread's read can stall. On failure a -1 entry
    // keeps the layout, poll ignores it, and flush() fails because flushWriteFd stays -1.
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        ALOGE("Failed to create pipe for flush sensor.");
        pollFds.push_back({-1, POLLIN, 0});
    } else {
        pollFds.push_back({pipeFds[0], POLLIN, 0});
        flushWriteFd = pipeFds[1];
    }
    flushIndex = drivers.size();

    // Without it a driver's state waits for the next input of any driver.
    wakeFd.reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    pollFds.push_back({wakeFd.get(), POLLIN, 0});
    wakeIndex = flushIndex + 1;
    for (const auto& driver : drivers)
        driver->setPollWake(wakeFd.get());
}

// The drivers go first and close their own descriptors; the pipe ends are closed here, and the
// eventfd closes with its unique_fd.
sensors_poll_context_t::~sensors_poll_context_t() {
    for (auto& driver : drivers)
        driver.reset();
    if (pollFds[flushIndex].fd >= 0) close(pollFds[flushIndex].fd);
    if (flushWriteFd >= 0) close(flushWriteFd);
}

int sensors_poll_context_t::handleToDriver(int handle, const char* failureLine) const {
    const bool trace = kPollBoard.traceRoutes;
    if (trace) ALOGD("RemoveME handleToDriver for %d", handle);
    for (size_t i = 0; i < kPollBoard.routeCount; ++i) {
        const HandleRoute& route = kPollBoard.routes[i];
        if (route.handle == handle) {
            if (trace) ALOGD(route.line, route.index);
            return route.index;
        }
    }
    if (trace) {
        ALOGE("RemoveME RETURN EINVAL!");
        ALOGE(failureLine, handle);
    }
    return -EINVAL;
}

int sensors_poll_context_t::activate(int handle, int enabled) {
    const int index = handleToDriver(handle, "activate index < 0 %d");
    if (index < 0) return index;
    if (kPollBoard.traceRoutes) ALOGD("activate OK for %d enable %d", handle, enabled);
    return drivers[index]->enable(handle, enabled, 0);
}

int sensors_poll_context_t::setDelay(int handle, int64_t ns) {
    tracePeriod("int sensors_poll_context_t::setDelay(int, int64_t)", ns);
    const int index = handleToDriver(handle, "setDelay index < 0 %d");
    if (index < 0) return index;
    if (kPollBoard.traceRoutes) ALOGD("RemoveME setDelay OK for %d", handle);
    return drivers[index]->setDelay(handle, ns);
}

// Only the period reaches the drivers: the flags and timeout are dropped, and setDelay's result is
// not passed on.
int sensors_poll_context_t::batch(int handle, int, int64_t period_ns, int64_t) {
    tracePeriod("int sensors_poll_context_t::batch(int, int, int64_t, int64_t)", period_ns);
    setDelay(handle, period_ns);
    return 0;
}

// Example: 20000000 ns logs 50 Hz; 0 ns logs 0 instead of dividing by zero.
void sensors_poll_context_t::tracePeriod(const char* function, int64_t ns) {
    if (!kPollBoard.tracePeriods) return;
    // |10^9 / ns| never exceeds 10^9: it fits the line's int.
    const int hz = ns == 0 ? 0 : static_cast<int>(INT64_C(1000000000) / ns);
    ALOGD("SensorsMarlo::%s: sampling period = %lld ns (%d Hz)", function,
          static_cast<long long>(ns), hz);
}

// The event goes through the pipe, so it comes out of pollEvents() on the polling thread, after
// the driver events of that pass.
int sensors_poll_context_t::flush(int handle) {
    sensors_meta_data_event_t event;
    memset(&event, 0, sizeof(event));
    event.version = META_DATA_VERSION;
    event.type = SENSOR_TYPE_META_DATA;
    event.meta_data.what = META_DATA_FLUSH_COMPLETE;
    event.meta_data.sensor = handle;
    const ssize_t written = write(flushWriteFd, &event, sizeof(event));
    if (written < 0) {
        ALOGE("Failed to write flush data. %d", static_cast<int>(written));
        return -EINVAL;
    }
    return 0;
}

// A driver is read when poll reported input or when it holds events. -ENODEV takes its entry out
// of the poll set, and any other error counts as no events.
int sensors_poll_context_t::readDriver(size_t i, sensors_event_t* data, int count) {
    pollfd& entry = pollFds[i];
    if ((entry.revents & kGone) && !(entry.revents & POLLIN)) {
        entry.fd = -1; // gone: left in, poll would return at once for ever
        entry.revents = 0;
    }
    if (!(entry.revents & POLLIN) && !drivers[i]->hasPendingEvents()) return 0;
    int nb = drivers[i]->readEvents(data, count);
    if (nb < 0) {
        if (nb == -ENODEV) entry.fd = -1;
        nb = 0;
    }
    if (nb < count) entry.revents = 0;
    return nb;
}

// Reading the eventfd resets its counter to zero, so it reports POLLIN again only after a driver
// writes.
void sensors_poll_context_t::takeWake() {
    pollfd& entry = pollFds[wakeIndex];
    if (entry.revents & POLLIN) {
        uint64_t count;
        (void)read(entry.fd, &count, sizeof(count));
    }
    entry.revents = 0;
}

bool sensors_poll_context_t::anyPending() const {
    for (const auto& driver : drivers) {
        if (driver->hasPendingEvents()) return true;
    }
    return false;
}

// Example: with count 4, a driver 0 holding 3 events and input on driver 1, poll does not wait;
// driver 0 writes 3 and driver 1 gets room for 1. The loop goes round while poll finds ready
// descriptors, and stops once a zero-timeout poll finds none after events were delivered.
int sensors_poll_context_t::pollEvents(sensors_event_t* data, int count) {
    int nbEvents = 0;
    pollfd& flushEntry = pollFds[flushIndex];
    while (count > 0) {
        // A driver holding events is read without waiting. Reading a driver with room left
        // empties what it holds, so this ends in a wait for input or in events.
        const bool wait = nbEvents == 0 && !anyPending();
        const int n = poll(pollFds.data(), pollFds.size(), wait ? -1 : 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (nbEvents > 0) return nbEvents;
            const int err = errno;
            ALOGE("poll() failed (%s)", strerror(err));
            return -err;
        }
        // Before the drivers: a wake-up signalled from here on leads to one more pass.
        takeWake();
        for (size_t i = 0; i < drivers.size() && count > 0; ++i) {
            const int nb = readDriver(i, data, count);
            count -= nb;
            nbEvents += nb;
            data += nb;
        }
        if (flushEntry.revents & POLLIN) {
            if (count == 0) return nbEvents; // delivered by a later call
            if (read(flushEntry.fd, data, sizeof(*data)) > 0) {
                --count;
                ++nbEvents;
                ++data;
            }
            flushEntry.revents = 0;
        }
        if (count == 0 || (n == 0 && nbEvents > 0)) break;
    }
    return nbEvents;
}
