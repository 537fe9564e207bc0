#include "sensors_fixture.h"

#include <hardware/hardware.h>

#include "cvtest/hw_modules.h"

namespace sensorstest {

namespace {

struct InputRow {
    Device device;
    const char* name;
    std::vector<const char*> attributes;
};

const InputRow kInputs[] = {
        {kAccel,
         "ST LSM6DS3 Accelerometer Sensor",
         {"accel/enable", "accel/polling_rate", "accel/scale"}},
        {kGyro, "ST LSM6DS3 Gyroscope Sensor", {"gyro/enable", "gyro/polling_rate", "gyro/scale"}},
        {kStepCounter,
         "ST LSM6DS3 Step Counter Sensor",
         {"step_c/enable", "step_c/max_delivery_rate"}},
        {kStepDetector, "ST LSM6DS3 Step Detector Sensor", {"step_d/enable"}},
        {kSignMotion, "ST LSM6DS3 Significant Motion Sensor", {"sign_m/enable"}},
        {kLight, "lightsensor", {}},
        {kProximity, "proximity", {}},
};

} // namespace

std::string attributePath(const cvtest::FakeInputDevice& device, const std::string& attribute) {
    return device.sysfsPath() + attribute;
}

void SensorsModule::SetUp() {
    buildTree();
    openDevice();
    if (HasFatalFailure()) return;
    mOpenWrites = takeAll();
    mOpenEvents = drain();
}

void SensorsModule::TearDown() {
    closeDevice();
}

void SensorsModule::buildTree() {
    cvtest::linkStagedModules(mRoot);
    mRoot.setProperty("ro.hardware", "LSM6DS3.vega");
    mAlarm = cvtest::FakeAlarm::create(mRoot);
    mAlarm->setElapsedRealtime(kAlarmNs);
    for (const InputRow& row : kInputs) {
        auto device = cvtest::FakeInputDevice::create(mRoot, row.device, row.name);
        for (const char* attribute : row.attributes) {
            const std::string path = attributePath(*device, attribute);
            mRoot.makeFifo(path);
            mFifos[path] = std::make_unique<cvtest::FifoCapture>(mRoot, path);
        }
        mInputs[row.device] = device;
    }
    mInputs[kProximity]->setAbs(ABS_DISTANCE, 30);
    for (const char* attribute : {"statelight", "state"}) {
        const std::string path = std::string(kChipDir) + attribute;
        mRoot.makeFifo(path);
        mFifos[path] = std::make_unique<cvtest::FifoCapture>(mRoot, path);
    }
}

void SensorsModule::openDevice() {
    const hw_module_t* module = nullptr;
    ASSERT_EQ(0, hw_get_module(SENSORS_HARDWARE_MODULE_ID, &module));
    mModule = reinterpret_cast<sensors_module_t*>(const_cast<hw_module_t*>(module));
    hw_device_t* device = nullptr;
    ASSERT_EQ(0, module->methods->open(module, SENSORS_HARDWARE_POLL, &device));
    mDevice = reinterpret_cast<sensors_poll_device_1_t*>(device);
}

void SensorsModule::closeDevice() {
    if (mDevice) mDevice->common.close(&mDevice->common);
    mDevice = nullptr;
}

std::string SensorsModule::take(Device device, const std::string& attribute) {
    return mFifos.at(attributePath(input(device), attribute))->take();
}

std::string SensorsModule::takeChip(const std::string& attribute) {
    return mFifos.at(std::string(kChipDir) + attribute)->take();
}

std::map<std::string, std::string> SensorsModule::takeAll() {
    std::map<std::string, std::string> written;
    for (auto& [path, fifo] : mFifos) {
        std::string data = fifo->take();
        if (!data.empty()) written[path] = data;
    }
    return written;
}

std::vector<sensors_event_t> SensorsModule::drain(int capacity) {
    EXPECT_EQ(0, flush(kMarker));
    std::vector<sensors_event_t> events;
    bool markerSeen = false;
    while (!markerSeen) {
        std::vector<sensors_event_t> buffer(static_cast<size_t>(capacity));
        const int n = poll(buffer.data(), capacity);
        EXPECT_GE(n, 0);
        if (n < 0) break;
        for (int i = 0; i < n; ++i) {
            const sensors_event_t& event = buffer[static_cast<size_t>(i)];
            if (event.type == SENSOR_TYPE_META_DATA && event.meta_data.sensor == kMarker) {
                markerSeen = true;
            } else {
                events.push_back(event);
            }
        }
    }
    return events;
}

} // namespace sensorstest
