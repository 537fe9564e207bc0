// A sensors module loaded by id from the staged tree, on a device tree with a fake input device
// per driver, a fake alarm node and FIFOs for the control attributes. Each build's fixture names
// its module and input devices.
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
constexpr int64_t kMs = 1000000;

// The three values of `actual`, each within `tolerance`.
void expectVector(const float* actual, float x, float y, float z, float tolerance = 1e-5f);

// One input device: its event node number, name and the attributes below its sysfs folder.
struct InputRow {
    int device;
    const char* name;
    std::vector<const char*> attributes;
};

// The state an input device answers for one absolute axis.
struct AbsState {
    int device;
    int axis;
    int32_t value;
};

// One build of the module and the tree it runs on.
struct ModuleBuild {
    const char* name;     // in test names
    const char* hardware; // the loader's "ro.hardware" value, e.g. "LSM6DS3.vega"
    std::vector<InputRow> inputs;
    std::vector<AbsState> states;
    std::vector<std::string> fifos; // further FIFOs, by path
};

// The reference build and the nine-axis build (their fixtures' files).
extern const ModuleBuild kReferenceBuild;
extern const ModuleBuild kNineAxisBuild;

class ModuleFixture : public testing::Test {
  protected:
    explicit ModuleFixture(const ModuleBuild& build);

    // Builds the tree and opens the device; what the open wrote and the events it queued are
    // kept in mOpenWrites and mOpenEvents.
    void SetUp() override;
    void TearDown() override;

    // Makes the tree; the module is opened by openDevice().
    virtual void buildTree();
    void openDevice();
    void closeDevice();

    // A FIFO at `path` whose writes take() and takeAll() collect.
    void addFifo(const std::string& path);

    cvtest::FakeInputDevice& input(int device) { return *mInputs.at(device); }
    // Everything written to an attribute since the last call: `attribute` below the input
    // device's sysfs folder.
    std::string take(int device, const std::string& attribute);
    // Everything written to the FIFO at `path` since the last call.
    std::string takePath(const std::string& path);
    // Every attribute written since the last call, by device path.
    std::map<std::string, std::string> takeAll();

    // Queues a flush marker and polls until it has come back: the events that came with it.
    std::vector<sensors_event_t> drain(int capacity = 64);
    // One poll() call with room for `count` events, which must return without new input and
    // write nothing past its count: its events. A call still waiting after a few seconds fails
    // the test and is let out with a flush marker.
    std::vector<sensors_event_t> pollAtOnce(int count);

    int activate(int handle, int enabled) {
        return mDevice->activate(&mDevice->v0, handle, enabled);
    }
    int setDelay(int handle, int64_t ns) { return mDevice->setDelay(&mDevice->v0, handle, ns); }
    int batch(int handle, int64_t ns) { return mDevice->batch(mDevice, handle, 0, ns, 0); }
    int poll(sensors_event_t* data, int count) { return mDevice->poll(&mDevice->v0, data, count); }
    int flush(int handle) { return mDevice->flush(mDevice, handle); }

    static constexpr int kMarker = 0x5eed;
    static constexpr int64_t kAlarmNs = 4321000000123;

    std::map<std::string, std::string> mOpenWrites;
    std::vector<sensors_event_t> mOpenEvents;

    cvtest::DeviceRoot mRoot;
    cvtest::LogCapture mLog;
    std::map<int, std::shared_ptr<cvtest::FakeInputDevice>> mInputs;
    std::shared_ptr<cvtest::FakeAlarm> mAlarm;
    std::map<std::string, std::unique_ptr<cvtest::FifoCapture>> mFifos;
    sensors_module_t* mModule = nullptr;
    sensors_poll_device_1_t* mDevice = nullptr;

  private:
    const ModuleBuild& mBuild;
};

// A test over both builds: each case names its build in `build`.
template <typename Case>
class BuildTest : public ModuleFixture, public testing::WithParamInterface<Case> {
  protected:
    BuildTest() : ModuleFixture(*testing::WithParamInterface<Case>::GetParam().build) {}
};

// "<build>_<case>", for INSTANTIATE_TEST_SUITE_P.
template <typename Case>
std::string buildCaseName(const testing::TestParamInfo<Case>& info) {
    return std::string(info.param.build->name) + "_" + info.param.name;
}

// An attribute below an input device's sysfs folder.
std::string attributePath(const cvtest::FakeInputDevice& device, const std::string& attribute);

// The records of several samples, in order.
std::vector<input_event> join(std::initializer_list<std::vector<input_event>> parts);

} // namespace sensorstest
