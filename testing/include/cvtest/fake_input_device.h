// An evdev input device for tests, on the platform's fake-device hook (cv/fake_device.h):
// the node "/dev/input/event<N>" and its sysfs folder "/sys/class/input/event<N>/device/".
// Every cv_open_device() of the node is a client of its own (one end of a stream socket pair),
// so each reader sees every record, as evdev gives each open file its own queue. Records are
// the platform's own `struct input_event`.
#pragma once

#include <linux/input.h>
#include <stdint.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cv/fake_device.h"
#include "cvtest/device_root.h"

namespace cvtest {

class FakeInputDevice : public cv::FakeDevice {
  public:
    // Makes the node and the sysfs folder in `root` and registers the fake for the node.
    static std::shared_ptr<FakeInputDevice> create(const DeviceRoot& root, int index,
                                                   std::string name);

    FakeInputDevice(std::string devicePath, std::string name);
    ~FakeInputDevice() override;

    int open(int flags) override;
    // EVIOCGNAME and EVIOCGABS, each as evdev answers them, unless made to fail.
    int ioctl(unsigned long request, void* arg) override;

    const std::string& devicePath() const { return mDevicePath; }
    // "/sys/class/input/event<N>/device/"
    std::string sysfsPath() const;

    void failName(int error);
    void setAbs(int axis, int32_t value);
    void failAbs(int axis, int error);

    // Queues the records to every open client; a client whose queue is full misses them, as
    // evdev drops events for a reader that does not keep up.
    void send(const std::vector<input_event>& records);
    // Raw bytes to every client (a record cut short).
    void sendBytes(std::string_view bytes);
    // The device goes away: every client reads the end of the file, new opens fail (ENODEV).
    // A client that polls sees POLLIN with the hang-up, as evdev reports a gone device that
    // still holds records.
    void hangUp();
    // The device is unplugged: as evdev after an unplug with nothing queued, every client's
    // poll reports POLLHUP without POLLIN and its read finds the end of the file (the
    // descriptors handed out are replaced by a hung-up pipe); new opens fail (ENODEV).
    void unplug();

    // The flags of every open so far, in order.
    std::vector<int> openFlags() const;
    // The axes of every EVIOCGABS asked so far, in order.
    std::vector<int> absQueries() const;

    static input_event record(uint16_t type, uint16_t code, int32_t value, int64_t sec = 0,
                              int64_t usec = 0);
    // Motion-sensor protocol: EV_MSC X, Y, Z (codes 0, 1, 2), time high (4) and low (7)
    // halves, EV_SYN.
    static std::vector<input_event> motionSample(int32_t x, int32_t y, int32_t z, uint32_t timeHigh,
                                                 uint32_t timeLow);
    // Nine-axis protocol: EV_ABS X, Y, Z (codes 0, 1, 2), EV_SYN, all stamped `sec`/`usec`.
    static std::vector<input_event> absSample(int32_t x, int32_t y, int32_t z, int64_t sec,
                                              int64_t usec);
    // A one-value sample (EV_MSC or EV_ABS `code`), then EV_SYN, both stamped `sec`/`usec`.
    static std::vector<input_event> valueSample(uint16_t type, uint16_t code, int32_t value,
                                                int64_t sec = 0, int64_t usec = 0);

  private:
    // set in ctor, never change
    const std::string mDevicePath;
    const std::string mName;

    // One open: our end of its socket pair, and the descriptor handed out with the identity
    // of its open file (so that a number closed and reused since is left alone).
    struct Client {
        int ours;
        int theirs;
        dev_t dev;
        ino_t ino;
    };
    // Closes our ends; the device refuses new opens.
    void goneLocked();

    mutable std::mutex mMutex;
    // guarded by mMutex
    std::vector<Client> mClients;
    std::vector<int> mOpenFlags;
    std::vector<int> mAbsQueries;
    bool mHungUp = false;
    int mNameError = 0;
    std::map<int, int32_t> mAbs;
    std::map<int, int> mAbsErrors;
};

} // namespace cvtest
