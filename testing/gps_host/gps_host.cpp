// gps.vega for tests: a minimal GPS driver that hosts the device's GPS glue (test code, never
// staged). Init asks the glue's start gate first; a control thread runs the receiver state
// machine (init: reset command, then power off; start: power on, then the baud rate when that
// answered true; stop: save aiding data, then power off). Entry points of a driver whose init
// stopped at the gate only log "class not initialized". The driver's levelled log, which the
// glue also writes to, goes to the Android log under "GpsHost" as "[<level>] <text>".
#include <errno.h>
#include <stdlib.h>

#include <memory>

#include <hardware/gps.h>
#include <log/log.h>

#include "cvtest/job_thread.h"
#include "gps_glue.h"

extern "C" CV_EXPORT void gps_driver_log(int level, const char* text) {
    __android_log_print(ANDROID_LOG_DEBUG, "GpsHost", "[%d] %s", level, text);
}

namespace {

constexpr int kErrorLevel = 1;
constexpr int kCommandLevel = 2;

// The receiver state machine on its control thread.
class ReceiverStateMachine {
  public:
    void onInit() {
        gps_driver_log(kCommandLevel, "send reset command");
        CUbxGpsState::powerOff();
    }
    void onStartup() {
        if (CUbxGpsState::powerOn()) gps_driver_log(kCommandLevel, "set baud rate 9600");
    }
    void onShutDown() {
        gps_driver_log(kCommandLevel, "save aiding data");
        CUbxGpsState::powerOff();
    }

    // Runs `step` on the control thread and waits for it.
    void post(void (ReceiverStateMachine::*step)()) {
        mThread.run([this, step] { (this->*step)(); });
    }

  private:
    cvtest::JobThread mThread;
};

// The driver's GPS interface; the framework calls it from one thread.
class CGpsIf {
  public:
    int init(GpsCallbacks*) {
        if (!gps_start_gate()) return 0;
        mMachine = std::make_unique<ReceiverStateMachine>();
        mMachine->post(&ReceiverStateMachine::onInit);
        return 0;
    }
    int start() { return postIfInitialized(&ReceiverStateMachine::onStartup); }
    int stop() { return postIfInitialized(&ReceiverStateMachine::onShutDown); }
    void cleanup() {
        if (!initialized()) return;
        mMachine.reset();
    }

  private:
    bool initialized() {
        if (mMachine == nullptr) gps_driver_log(kErrorLevel, "class not initialized");
        return mMachine != nullptr;
    }
    int postIfInitialized(void (ReceiverStateMachine::*step)()) {
        if (!initialized()) return -1;
        mMachine->post(step);
        return 0;
    }

    std::unique_ptr<ReceiverStateMachine> mMachine;
};

CGpsIf gDriver;

const GpsInterface gInterface = {
        .size = sizeof(GpsInterface),
        .init = [](GpsCallbacks* callbacks) { return gDriver.init(callbacks); },
        .start = [] { return gDriver.start(); },
        .stop = [] { return gDriver.stop(); },
        .cleanup = [] { gDriver.cleanup(); },
};

int closeDevice(hw_device_t* device) {
    free(device);
    return 0;
}

int openDevice(const hw_module_t* module, const char*, hw_device_t** device) {
    auto* gps = static_cast<gps_device_t*>(calloc(1, sizeof(gps_device_t)));
    if (gps == nullptr) return -ENOMEM;
    gps->common.tag = HARDWARE_DEVICE_TAG;
    gps->common.module = const_cast<hw_module_t*>(module);
    gps->common.close = closeDevice;
    gps->get_gps_interface = [](gps_device_t*) { return &gInterface; };
    *device = &gps->common;
    return 0;
}

hw_module_methods_t gMethods = {
        .open = openDevice,
};

} // namespace

extern "C" {

CV_EXPORT hw_module_t HMI = {
        .tag = HARDWARE_MODULE_TAG,
        .module_api_version = HARDWARE_MODULE_API_VERSION(1, 0),
        .hal_api_version = HARDWARE_HAL_API_VERSION,
        .id = GPS_HARDWARE_MODULE_ID,
        .name = "GPS driver stand-in",
        .author = "Platform team",
        .methods = &gMethods,
        .dso = nullptr,
        .reserved = {},
};
}
