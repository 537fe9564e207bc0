// The reference sensors module loaded by id from the staged tree, on a device tree with fake
// input devices for every driver, a fake alarm node and FIFOs for every control attribute.
#pragma once

#include <hardware/sensors.h>
#include <linux/input.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cvtest/device_root.h"
#include "cvtest/fake_alarm.h"
#include "cvtest/fake_input_device.h"
#include "cvtest/log_capture.h"

namespace sensorstest {

constexpr char kTag[] = "Sensors";
constexpr char kChipDir[] = "/sys/bus/i2c/drivers/max44000/2-004a/";

// Input devices by driver, and their event node numbers.
enum Device { kAccel, kGyro, kStepCounter, kStepDetector, kSignMotion, kLight, kProximity };

class SensorsModule : public testing::Test {
  protected:
    // Builds the tree and opens the device; what the open wrote and the events it queued are
    // kept in mOpenWrites and mOpenEvents.
    void SetUp() override;
    void TearDown() override;

    // Makes the tree; the module is opened by openDevice().
    void buildTree();
    void openDevice();
    void closeDevice();

    cvtest::FakeInputDevice& input(Device device) { return *mInputs.at(device); }
    // Everything written to an attribute since the last call: `attribute` below the input
    // device's sysfs folder, or a full device path.
    std::string take(Device device, const std::string& attribute);
    std::string takeChip(const std::string& attribute);
    // Every attribute written since the last call, by device path.
    std::map<std::string, std::string> takeAll();

    // Queues a flush marker and polls until it has come back: the events that came with it.
    std::vector<sensors_event_t> drain(int capacity = 64);

    int activate(int handle, int enabled) {
        return mDevice->activate(&mDevice->v0, handle, enabled);
    }
    int setDelay(int handle, int64_t ns) { return mDevice->setDelay(&mDevice->v0, handle, ns); }
    int poll(sensors_event_t* data, int count) { return mDevice->poll(&mDevice->v0, data, count); }
    int flush(int handle) { return mDevice->flush(mDevice, handle); }

    static constexpr int kMarker = 0x5eed;
    static constexpr int64_t kAlarmNs = 4321000000123;

    std::map<std::string, std::string> mOpenWrites;
    std::vector<sensors_event_t> mOpenEvents;

    cvtest::DeviceRoot mRoot;
    cvtest::LogCapture mLog;
    std::map<Device, std::shared_ptr<cvtest::FakeInputDevice>> mInputs;
    std::shared_ptr<cvtest::FakeAlarm> mAlarm;
    std::map<std::string, std::unique_ptr<cvtest::FifoCapture>> mFifos;
    sensors_module_t* mModule = nullptr;
    sensors_poll_device_1_t* mDevice = nullptr;
};

// The motion sensors' attribute FIFOs, below their input devices' sysfs folders.
std::string attributePath(const cvtest::FakeInputDevice& device, const std::string& attribute);

} // namespace sensorstest
