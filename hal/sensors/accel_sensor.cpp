/*
 * Accelerometer driver on MotionSensor: it prepares one output (what 0) and switches the device
 * through its enable write. On each sample it remaps the raw axes for the board, fills the
 * accelerometer event when that output is due, and publishes the remapped vector to the class-wide
 * buffer that other drivers read through getBufferData.
 */
#include "accel_sensor.h"

#include <string.h>

#include <log/log.h>

#include "board.h"
#include "sensor_handles.h"

namespace {

constexpr int kWhats = 11;
constexpr int kAccelWhat = 0;
// Whats of the drivers that read the shared sample (the fusion driver's is 2).
constexpr int kSharedSampleMask = 0xfc;

const MotionTexts kTexts = {
        "AccelSensor::enable(%d), handle: %d, what: %d, mEnabled: %x",
        "AccelSensor: unknown event code (type = %d, code = %d)",
        "AccelSensor: unknown event type (type = %d, code = %d)",
};

} // namespace

// A single state for the whole class, shared by every instance and by the static accessors.
MotionClassState AccelSensor::sState(kWhats);

AccelSensor::AccelSensor()
    : MotionSensor(kAccelBoard, SENSORS_ACCELEROMETER_HANDLE, kTexts, sState) {
    prepareOutput(kAccelWhat, SENSORS_ACCELEROMETER_HANDLE, SENSOR_TYPE_ACCELEROMETER)
            .acceleration.status = SENSOR_STATUS_ACCURACY_HIGH;
    logInputLookup("AccelSensor::AccelSensor accel_device_sysfs_path:(%s)",
                   "AccelSensor::AccelSensor accel_device_sysfs_path:(%s) not found");
}

AccelSensor::~AccelSensor() {
    releaseAtClose(SENSORS_ACCELEROMETER_HANDLE);
}

int AccelSensor::switchOnLocked() {
    // The initial state is set before the device is enabled.
    setInitialStateLocked();
    return writeEnable(SENSORS_ACCELEROMETER_HANDLE, 1);
}

int AccelSensor::switchOffLocked() {
    return writeEnable(SENSORS_ACCELEROMETER_HANDLE, 0);
}

void AccelSensor::sampleLocked(const float raw[3]) {
    sensors_vec_t sample{};
    remapAxes(mBoard, raw, sample.v);
    if (dueLocked(kAccelWhat)) {
        memcpy(prepare(kAccelWhat).acceleration.v, sample.v, sizeof(sample.v));
    }
    // With kSharedSampleMask 0xfc, any enabled what from 2 to 7 keeps the buffer updated, whether
    // or not the accelerometer event is due.
    if (mState.mEnabled & kSharedSampleMask) setBufferData(&sample);
}

int AccelSensor::getBufferData(sensors_vec_t* value) {
    return MotionSensor::getBufferData(sState, value);
}

void AccelSensor::getAccDelay(int64_t* ms) {
    // Read under the class mutex, because sState is shared by every instance and the static
    // accessors.
    std::lock_guard<std::mutex> lock(sState.mutex);
    *ms = sState.delayms;
}
