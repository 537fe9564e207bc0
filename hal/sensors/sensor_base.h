// Base of every sensor driver: finds the driver's input device by name, writes its control
// attributes in the device's sysfs folder, and gives the elapsed-real-time clock.
#pragma once

#include <hardware/sensors.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>

// One control attribute of a driver, chosen by sensor handle.
struct SensorAttribute {
    int handle;
    const char* attribute; // below the input device's sysfs folder
    const char* logName;   // names the driver in the writer's log lines
};

struct SensorAttributeTable {
    const SensorAttribute* rows;
    size_t count;
    const SensorAttribute* find(int handle) const;
};

template <size_t N>
constexpr SensorAttributeTable attributeTable(const SensorAttribute (&rows)[N]) {
    return {rows, N};
}

// The build's attribute tables (the board's data file).
extern const SensorAttributeTable kEnableAttributes;
extern const SensorAttributeTable kDelayAttributes;
extern const SensorAttributeTable kFullScaleAttributes;
extern const SensorAttributeTable kCommandAttributes;

class SensorBase {
  public:
    SensorBase(const char* dev_name, const char* data_name);
    virtual ~SensorBase();
    SensorBase(const SensorBase&) = delete;
    SensorBase& operator=(const SensorBase&) = delete;

    // Writes up to `count` events; answers their number or a negative errno.
    virtual int readEvents(sensors_event_t* data, int count) = 0;
    virtual bool hasPendingEvents() const;
    virtual int getFd() const;
    virtual int setDelay(int32_t handle, int64_t ns);
    virtual int enable(int32_t handle, int enabled, int type) = 0;
    virtual int writeFullScale(int32_t handle, int value);
    virtual int writeEnable(int32_t handle, int enabled);
    virtual int writeDelay(int32_t handle, int64_t delay_ms);
    virtual int writeSysfsCommand(int32_t handle, const char* attribute, const char* format,
                                  int64_t value);
    // The driver-local output index of a handle, or -1 for a handle the driver does not serve.
    virtual int getWhatFromHandle(int32_t handle) = 0;

    // Elapsed real time in ns: the alarm device, else CLOCK_BOOTTIME, else CLOCK_MONOTONIC.
    static int64_t elapsedRealtimeNano();

    // The poll loop's wake-up (an eventfd it polls; -1: none). A driver that comes to hold an
    // event, or to ask for a pass, outside the polling thread signals it.
    void setPollWake(int fd) { mPollWakeFd = fd; }

  protected:
    // Wakes a poll that is waiting, so that it reads this driver at once.
    void wakePoll() const;

    int open_device();
    int close_device();
    int openInput(const char* inputName);
    // Looks up the input device called `name`: fills `path` with its sysfs folder (a device
    // path ending in "/") and answers its open descriptor, or -1.
    static int getSysfsDevicePath(char* path, const char* name);

    // set in ctor, never change
    const char* device_path;
    const char* input_name;
    char device_sysfs_path[PATH_MAX];
    int sysfs_path_len;
    int device_fd;
    int data_fd;

  private:
    std::atomic<int> mPollWakeFd{-1}; // set once by the poll device, before any request

    int writeAttribute(const char* attribute, size_t size, const char* format, int64_t value,
                       char* path, size_t pathSize);
};

enum {
    SYSTEM_TIME_REALTIME = 0,
    SYSTEM_TIME_MONOTONIC = 1,
    SYSTEM_TIME_PROCESS = 2,
    SYSTEM_TIME_THREAD = 3,
    SYSTEM_TIME_BOOTTIME = 4,
};

// The clock in ns (0 when it cannot be read).
int64_t systemTime(int clock);
