/*
 * Base of every driver. It finds the driver's input device by evdev name at construction, owns
 * that descriptor and an optional device node, and writes sysfs attributes through tables keyed by
 * handle. It also signals the poll loop's wake-up counter and supplies the boot-time clock.
 */
#include "sensor_base.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/android_alarm.h>
#include <linux/input.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include <android-base/unique_fd.h>
#include <log/log.h>

#include "cv/device_io.h"
#include "cv/device_root.h"

namespace {

constexpr char kInputDir[] = "/dev/input";
constexpr char kAlarm[] = "/dev/alarm";
// Input descriptors never block the polling thread: evdev drops repeated absolute values, so a
// driver read because it is pending may find nothing.
constexpr int kInputFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// Opened at most once per process, on first use, and shared by every driver; nothing here closes
// it.
std::atomic<int> gAlarmFd{-1};

// Example: 2 s and 500 ns give 2000000500; tv_sec is widened to 64 bits before the multiplication.
int64_t toNs(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

// A linear scan: the first row with the handle wins, and the result is nullptr when none matches.
const SensorAttribute* SensorAttributeTable::find(int handle) const {
    for (size_t i = 0; i < count; ++i) {
        if (rows[i].handle == handle) return &rows[i];
    }
    return nullptr;
}

SensorBase::SensorBase(const char* dev_name, const char* data_name)
    : device_path(dev_name),
      input_name(data_name),
      device_sysfs_path{},
      sysfs_path_len(0),
      device_fd(-1),
      data_fd(-1) {
    // A driver without an input name never opens one, and getFd() then answers device_fd.
    if (input_name) data_fd = openInput(input_name);
}

SensorBase::~SensorBase() {
    if (data_fd >= 0) close(data_fd);
    if (device_fd >= 0) close(device_fd);
}

// Writing 1 adds to the eventfd counter, so several wake-ups before one poll are taken as one.
// Before setPollWake() the descriptor is below 0 and nothing is signalled.
void SensorBase::wakePoll() const {
    const int fd = mPollWakeFd;
    if (fd < 0) return;
    const uint64_t one = 1;
    (void)write(fd, &one, sizeof(one)); // a full counter is awake already
}

bool SensorBase::hasPendingEvents() const {
    return false;
}

int SensorBase::getFd() const {
    return input_name ? data_fd : device_fd;
}

int SensorBase::setDelay(int32_t, int64_t) {
    return 0;
}

// Opens only once and only when there is a device path. A failure is logged but still returns 0,
// leaving device_fd at -1.
int SensorBase::open_device() {
    if (device_fd < 0 && device_path) {
        device_fd = cv_open_device(device_path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (device_fd < 0) ALOGE("Couldn't open %s (%s)", device_path, strerror(errno));
    }
    return 0;
}

int SensorBase::close_device() {
    if (device_fd >= 0) {
        close(device_fd);
        device_fd = -1;
    }
    return 0;
}

// On a failed lookup the path is empty and sysfs_path_len is 0, which makes every writeAttribute()
// refuse.
int SensorBase::openInput(const char* inputName) {
    const int fd = getSysfsDevicePath(device_sysfs_path, inputName);
    sysfs_path_len = static_cast<int>(strnlen(device_sysfs_path, sizeof(device_sysfs_path)));
    return fd;
}

// Opens each node under the input directory and compares its evdev name with `name`. The first
// match keeps its descriptor open and fills `path` with that node's sysfs folder, which ends in a
// slash so attribute names append directly; event3 gives /sys/class/input/event3/device/.
int SensorBase::getSysfsDevicePath(char* path, const char* name) {
    path[0] = '\0';
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(cv::devicePath(kInputDir).c_str()), closedir);
    if (!dir) return -1;
    while (const dirent* entry = readdir(dir.get())) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        const std::string node = std::string(kInputDir) + "/" + entry->d_name;
        android::base::unique_fd fd(cv_open_device(node.c_str(), kInputFlags));
        if (fd < 0) continue;
        char found[80] = {};
        const int length = cv_ioctl(fd.get(), EVIOCGNAME(sizeof(found) - 1), found);
        // EVIOCGNAME answers a length or a negative error. The terminator goes at the clamped
        // length, or at 0 on error so the compare fails.
        found[length < 1 ? 0 : std::min<int>(length, sizeof(found) - 1)] = '\0';
        if (strcmp(found, name) == 0) {
            snprintf(path, PATH_MAX, "/sys/class/input/%s/device/", entry->d_name);
            return fd.release();
        }
    }
    ALOGE("couldn't find sysfs path for device '%s' ", name);
    return -1;
}

// The path is formatted before the check so that callers can log it even on refusal. `size` bounds
// the text including its terminator: with 6, the value 12345 passes and 123456 returns -1. The
// result is write()'s answer.
int SensorBase::writeAttribute(const char* attribute, size_t size, const char* format,
                               int64_t value, char* path, size_t pathSize) {
    snprintf(path, pathSize, "%s%s", device_sysfs_path, attribute);
    if (sysfs_path_len == 0) return -1; // no input device: a bare name would be a local file
    char text[8] = {};
    const int length = snprintf(text, size, format, static_cast<long long>(value));
    if (length < 0 || static_cast<size_t>(length) >= size) return -1;
    android::base::unique_fd fd(open(cv::devicePath(path).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    return static_cast<int>(write(fd.get(), text, size));
}

int SensorBase::writeEnable(int32_t handle, int enabled) {
    const SensorAttribute* row = kEnableAttributes.find(handle);
    if (!row) return -1;
    char path[PATH_MAX];
    if (writeAttribute(row->attribute, 6, "%lld", enabled, path, sizeof(path)) < 1) {
        ALOGE("%s Failed to set enable: %d - %s", row->logName, enabled, path);
        return -1;
    }
    ALOGI("%s Set enable to %d", row->logName, enabled);
    return 0;
}

int SensorBase::writeDelay(int32_t handle, int64_t delay_ms) {
    ALOGD("SensorBase: setDelay handle = %d", handle);
    const SensorAttribute* row = kDelayAttributes.find(handle);
    if (!row) return -1;
    char path[PATH_MAX];
    const long long ms = delay_ms;
    if (writeAttribute(row->attribute, 8, "%lld", delay_ms, path, sizeof(path)) < 1) {
        ALOGE("%s Failed to set delay: %lld [ms] - %s", row->logName, ms, path);
        return -1;
    }
    ALOGI("%s Set delay to %lld [ms]", row->logName, ms);
    return 0;
}

int SensorBase::writeFullScale(int32_t handle, int value) {
    const SensorAttribute* row = kFullScaleAttributes.find(handle);
    if (!row) return -1;
    char path[PATH_MAX];
    if (writeAttribute(row->attribute, 6, "%lld", value, path, sizeof(path)) < 0) {
        ALOGE("%s Failed to set Full-scale: %d - %s", row->logName, value, path);
        return -1;
    }
    ALOGI("%s Set new full-scale to %d", row->logName, value);
    return 0;
}

int SensorBase::writeSysfsCommand(int32_t handle, const char* attribute, const char* format,
                                  int64_t value) {
    const SensorAttribute* row = kCommandAttributes.find(handle);
    if (!row) return -1;
    char path[PATH_MAX];
    if (writeAttribute(attribute, 8, format, value, path, sizeof(path)) < 1) {
        const std::string line = std::string("%s Failed to set %s: ") + format + " - %s";
        ALOGE(line.c_str(), row->logName, attribute, static_cast<long long>(value), path);
        return -1;
    }
    const std::string line = std::string("%s Set %s to ") + format;
    ALOGI(line.c_str(), row->logName, attribute, static_cast<long long>(value));
    return 0;
}

// Prefers the alarm device's elapsed-realtime clock, then CLOCK_BOOTTIME, then the monotonic
// clock.
int64_t SensorBase::elapsedRealtimeNano() {
    if (gAlarmFd.load() < 0) {
        int fd = cv_open_device(kAlarm, O_RDONLY | O_NOCTTY | O_CLOEXEC);
        int unset = -1;
        // Two threads may open the device at once; compare_exchange keeps the first descriptor
        // stored and the other thread closes its own.
        if (fd >= 0 && !gAlarmFd.compare_exchange_strong(unset, fd)) close(fd);
    }
    timespec now{};
    const int alarm = gAlarmFd.load();
    if (alarm >= 0 &&
        cv_ioctl(alarm, ANDROID_ALARM_GET_TIME(ANDROID_ALARM_ELAPSED_REALTIME), &now) == 0) {
        return toNs(now);
    }
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0) return toNs(now);
    return systemTime(SYSTEM_TIME_MONOTONIC);
}

// `clock` indexes kClocks; an index out of range or a failing clock_gettime answers 0.
int64_t systemTime(int clock) {
    static const clockid_t kClocks[] = {CLOCK_REALTIME, CLOCK_MONOTONIC, CLOCK_PROCESS_CPUTIME_ID,
                                        CLOCK_THREAD_CPUTIME_ID, CLOCK_BOOTTIME};
    timespec now{};
    if (clock < 0 || clock >= static_cast<int>(sizeof(kClocks) / sizeof(kClocks[0])) ||
        clock_gettime(kClocks[clock], &now) != 0) {
        return 0;
    }
    return toNs(now);
}
