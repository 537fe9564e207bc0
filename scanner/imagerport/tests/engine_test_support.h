// Shared set-up of the engine tests: a unit with a reader type, the fake camera service, the
// recording power module, a fake engine on the I2C channel, and the virtual clock.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cv/clock.h"
#include "cvtest/device_root.h"
#include "cvtest/fake_camera_service.h"
#include "cvtest/fake_i2c_engine.h"
#include "cvtest/hw_modules.h"
#include "cvtest/log_capture.h"
#include "engine.h"
#include "fake_power_module.h"
#include "scan_engine_device.h"

namespace imagertest {

constexpr char kReaderTypeNode[] = "/sys/devices/platform/factory_data/factory_data_reader_type";
constexpr int kCameraId = 1; // "scanner.v4l.id" unset
constexpr char kHal[] = "CV-SE_HAL";
constexpr char kCam[] = "CV-SE_HAL-Cam";
constexpr char kI2c[] = "CV-I2C_DBG";

// Firmware-version reply of the engine: 40 80 24 4E, then 8 bytes of text padded with 0xFF.
inline std::vector<uint8_t> versionReply(const std::string& version) {
    std::vector<uint8_t> reply(12, 0xFF);
    const uint8_t header[] = {0x40, 0x80, 0x24, 0x4E};
    std::copy(std::begin(header), std::end(header), reply.begin());
    std::copy_n(version.begin(), std::min<size_t>(version.size(), 8), reply.begin() + 4);
    return reply;
}

// Waits (briefly, in real time) for another thread of the process to make `done` true.
inline bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class EngineTest : public testing::Test {
  protected:
    EngineTest() { cv_clock_set_virtual(1); }

    void setReaderType(int type) { root.write(kReaderTypeNode, std::to_string(type) + "\n"); }
    void installPowerModule() {
        cvtest::installModule(root, "/system/lib/hw/power.default.so", FAKE_POWER_MODULE);
    }
    // The module as the engine loaded it (the same copy: the loader opens it once).
    FakePowerModule* power() {
        const hw_module_t* module = nullptr;
        if (hw_get_module(POWER_HARDWARE_MODULE_ID, &module) != 0) return nullptr;
        return reinterpret_cast<FakePowerModule*>(const_cast<hw_module_t*>(module));
    }
    // The table of a unit with `readerType`, a power module and camera 1 offering `sizes`.
    scan_engine_device* unit(int readerType, const char* sizes) {
        setReaderType(readerType);
        installPowerModule();
        cameras.addCamera(kCameraId, sizes);
        return getscanengine(4);
    }

    // Initialises the engine for client "p" at width x height and maps buffer 0.
    void* initAndMap(scan_engine_device* t, int width, int height) {
        SE_init_Parameters params{"p", width, height};
        if (t->init(&params) != 1) {
            ADD_FAILURE() << "init failed";
            return nullptr;
        }
        void* buffer = nullptr;
        int index = -1;
        EXPECT_EQ(1, t->memory_map(&buffer, &index));
        EXPECT_EQ(0, index);
        return buffer;
    }
    // Asks for a frame in buffer `index` and waits until the hand-off thread gave it to the
    // camera context.
    void request(scan_engine_device* t, int index) {
        ASSERT_EQ(1, t->acquire_frame(index));
        ASSERT_TRUE(eventually([] { return camera->frameRequested(); }));
    }

    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
    cvtest::FakeCameraService cameras;
};

} // namespace imagertest
