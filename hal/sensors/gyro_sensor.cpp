/*
 * Gyroscope driver on MotionSensor: each raw sample is remapped to the board's axes, run through
 * the bias estimator with the accelerometer's latest sample, and handed out as calibrated and
 * uncalibrated events when each is due. A private AccelSensor carries the gyroscope's registration
 * with the accelerometer. It is enabled before the gyroscope switches on and is given each new
 * period, never below 10 ms. While the fusion output is enabled, every calibrated vector is also
 * published for getBufferData. Class-wide state sits in sState under its mutex.
 */
#include "gyro_sensor.h"

#include <string.h>

#include <iNemoEngine_gbias_common.h>
#include <log/log.h>

#include "board.h"
#include "sensor_handles.h"

namespace {

// Output slots in sState. The fusion slot is never prepared here: its enabled bit only decides
// whether calibrated vectors are published.
constexpr int kWhats = 3;
constexpr int kGyroWhat = 0;
constexpr int kUncalibratedWhat = 1;
constexpr int kFusionWhat = 2;
// The accelerometer is never asked for less than 10 ms on the gyroscope's behalf.
constexpr int64_t kAccMinPeriodNs = 10000000;

const MotionTexts kTexts = {
        "GyroSensor::enable(%d), handle: %d, what: %d, mEnabled: %x",
        "GyroSensor: unknown event code (type = %d, code = %d)",
        "GyroSensor: unknown event (type=%d, code=%d)",
};

} // namespace

MotionClassState GyroSensor::sState(kWhats);
float GyroSensor::gbias_out[3] = {};
int GyroSensor::samples_to_discard = 0;
int GyroSensor::startup_samples = 0;

GyroSensor::GyroSensor() : MotionSensor(kGyroBoard, SENSORS_GYROSCOPE_HANDLE, kTexts, sState) {
    prepareOutput(kGyroWhat, SENSORS_GYROSCOPE_HANDLE, SENSOR_TYPE_GYROSCOPE).gyro.status =
            SENSOR_STATUS_ACCURACY_HIGH;
    prepareOutput(kUncalibratedWhat, SENSORS_UNCALIB_GYROSCOPE_HANDLE,
                  SENSOR_TYPE_GYROSCOPE_UNCALIBRATED);
    logInputLookup("GyroSensor::GyroSensor gyro_device_sysfs_path:(%s)",
                   "GyroSensor::GyroSensor gyro_device_sysfs_path:(%s) not found");
    iNemoEngine_API_gbias_Initialization(nullptr);
    acc = std::make_unique<AccelSensor>();
}

GyroSensor::~GyroSensor() {
    // Both outputs are released, while the private accelerometer driver still exists: the
    // uncalibrated one alone would keep the hardware on.
    releaseAtClose(SENSORS_GYROSCOPE_HANDLE);
    releaseAtClose(SENSORS_UNCALIB_GYROSCOPE_HANDLE);
    acc.reset();
}

// The accelerometer registration and the estimator come before the hardware write, and only that
// write's result is answered.
int GyroSensor::switchOnLocked() {
    acc->enable(SENSORS_GYROSCOPE_HANDLE, 1, 1);
    iNemoEngine_API_gbias_enable(1);
    setInitialStateLocked();
    return writeEnable(SENSORS_GYROSCOPE_HANDLE, 1);
}

// The gyroscope is written off before its accelerometer registration is dropped. The estimator
// keeps running unless the board sets kGyroEstimatorOffAtRelease.
int GyroSensor::switchOffLocked() {
    const int err = writeEnable(SENSORS_GYROSCOPE_HANDLE, 0);
    acc->enable(SENSORS_GYROSCOPE_HANDLE, 0, 1);
    ALOGD("GyroSensor::Acc OFF");
    if (kGyroEstimatorOffAtRelease) iNemoEngine_API_gbias_enable(0);
    return err;
}

void GyroSensor::periodRequestedLocked(int64_t ns) {
    // A release (the fusion driver's) asks the accelerometer for nothing: the period written
    // after it registers the gyroscope's new rate there.
    if (ns < 0) return;
    // A 5 ms request (5000000 ns) asks the accelerometer for 10000000 ns, while a 20 ms request
    // passes unchanged.
    acc->setDelay(SENSORS_GYROSCOPE_HANDLE, ns >= kAccMinPeriodNs ? ns : kAccMinPeriodNs);
}

void GyroSensor::periodChangingLocked() {
    samples_to_discard = 1;
    startup_samples = 1;
}

void GyroSensor::periodWrittenLocked(int64_t ms) {
    // A written period of 5 ms sets the estimator to 200 Hz and asks the accelerometer for 10 ms.
    // A period of 20 ms gives 50 Hz and 20000000 ns.
    iNemoEngine_API_gbias_set_frequency(static_cast<unsigned>(1000.0f / static_cast<float>(ms)));
    acc->setDelay(SENSORS_GYROSCOPE_HANDLE, ms < 10 ? kAccMinPeriodNs : ms * 1000000);
}

void GyroSensor::initialStateSetLocked() {
    // The drop count restarts from samples_to_discard, which is 0 until a period change has set it
    // to 1.
    startup_samples = samples_to_discard;
}

void GyroSensor::sampleLocked(const float raw[3]) {
    // Samples dropped after a start never reach the bias estimator either.
    if (startup_samples > 0) {
        --startup_samples;
        return;
    }
    float g[3];
    remapAxes(mBoard, raw, g);
    memset(gbias_out, 0, sizeof(gbias_out));
    AccelSensor::getBufferData(&mAccSample);
    gyroBiasStep(mAccSample.v, g);
    iNemoEngine_API_Get_gbias(gbias_out);

    sensors_vec_t calibrated{};
    for (int axis = 0; axis < 3; ++axis)
        calibrated.v[axis] = g[axis] - gbias_out[axis];
    if (dueLocked(kGyroWhat)) {
        memcpy(prepare(kGyroWhat).gyro.v, calibrated.v, sizeof(calibrated.v));
    }
    if (dueLocked(kUncalibratedWhat)) {
        uncalibrated_event_t& out = prepare(kUncalibratedWhat).uncalibrated_gyro;
        memcpy(out.uncalib, g, sizeof(g));
        memcpy(out.bias, gbias_out, sizeof(gbias_out));
    }
    // The vector is published only while the fusion driver is registered, and that driver reads it
    // through getBufferData.
    if (mState.mEnabled & (1 << kFusionWhat)) setBufferData(&calibrated);
}

int GyroSensor::getBufferData(sensors_vec_t* value) {
    return MotionSensor::getBufferData(sState, value);
}

void GyroSensor::getGyroDelay(int64_t* ms) {
    // The period is read under sState's mutex, because other drivers call this from their own
    // threads.
    std::lock_guard<std::mutex> lock(sState.mutex);
    *ms = sState.delayms;
}
