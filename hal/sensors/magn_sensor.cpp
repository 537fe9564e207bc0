/*
 * Magnetometer driver on MotionSensor: each sample is remapped to the board's axes and fed with
 * its time to the calibration library. While any output is enabled, the sample is handed out as
 * the calibrated field with the library's accuracy and as the uncalibrated field with its bias,
 * each when due. Each request handled as on initialises the library, and each one handled as off
 * deinitialises it.
 */
#include "magn_sensor.h"

#include <string.h>

#include <iterator>

#include <log/log.h>

#include "sensor_handles.h"

namespace {

constexpr int kWhats = 8;
constexpr int kFieldWhat = 0;
constexpr int kUncalibratedWhat = 1;
constexpr int kFullScale = 4;            // gauss
constexpr int kCalibrationPeriodMs = 40; // what the calibration library is told
// One gauss is 100 µT, so a reading of 500000 µG gives 50 µT.
constexpr float kMicroGaussToMicroTesla = 1e-4f;

constexpr WhatRoute kWhatRoutes[] = {
        {SENSORS_MAGNETIC_FIELD_HANDLE, kFieldWhat},
        {SENSORS_UNCALIB_MAGNETIC_FIELD_HANDLE, kUncalibratedWhat},
};
// X' = X, Y' = -Y, Z' = -Z.
constexpr float kAxes[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};

// Both outputs pass every sample of the hardware period, which is 40 ms at most.
const MotionBoard kMagnBoard = {
        .inputName = "lsm9ds1_mag",
        .routes = kWhatRoutes,
        .routeCount = std::size(kWhatRoutes),
        .remap = kAxes,
        .scale = kMicroGaussToMicroTesla,
        .protocol = MotionProtocol::kAbsRecordTime,
        .initialFullScale = kFullScale,
        .firstDecimatedWhat = 2,
        .maxPeriodMs = 40,
        .switchOffWhenEmpty = true,
};

const MotionTexts kTexts = {
        "MagSensor::enable(%d), handle: %d, what: %d, mEnabled: %x",
        "MagnSensor: unknown event code (type = %d, code = %d)",
        "MagnSensor: unknown event (type = %d, code = %d)",
};

} // namespace

MotionClassState MagnSensor::sState(kWhats);

MagnSensor::MagnSensor() : MotionSensor(kMagnBoard, SENSORS_MAGNETIC_FIELD_HANDLE, kTexts, sState) {
    // The status stays unreliable until the first calibrated sample carries the library's
    // accuracy.
    prepareOutput(kFieldWhat, SENSORS_MAGNETIC_FIELD_HANDLE, SENSOR_TYPE_MAGNETIC_FIELD)
            .magnetic.status = SENSOR_STATUS_UNRELIABLE;
    prepareOutput(kUncalibratedWhat, SENSORS_UNCALIB_MAGNETIC_FIELD_HANDLE,
                  SENSOR_TYPE_MAGNETIC_FIELD_UNCALIBRATED);
    logInputLookup("MagnSensor::MagnSensor magn_device_sysfs_path:(%s)",
                   "MagnSensor::MagnSensor magn_device_sysfs_path:(%s) not found");
}

MagnSensor::~MagnSensor() {
    // Both outputs are released: the uncalibrated one alone would keep the hardware on.
    releaseAtClose(SENSORS_MAGNETIC_FIELD_HANDLE);
    releaseAtClose(SENSORS_UNCALIB_MAGNETIC_FIELD_HANDLE);
}

int MagnSensor::switchOnLocked() {
    // The initial state is set before the hardware is written on.
    setInitialStateLocked();
    return writeEnable(SENSORS_MAGNETIC_FIELD_HANDLE, 1);
}

int MagnSensor::switchOffLocked() {
    return writeEnable(SENSORS_MAGNETIC_FIELD_HANDLE, 0);
}

void MagnSensor::requestHandledLocked(bool on) {
    // Every release saves the library's state; the output still on runs on from memory.
    if (on) {
        ST_MagCalibration_API_Init(kCalibrationPeriodMs);
    } else {
        ST_MagCalibration_API_DeInit(kCalibrationPeriodMs);
    }
}

void MagnSensor::sampleLocked(const float raw[3]) {
    float field[3];
    remapAxes(mBoard, raw, field);
    // Only the low 32 bits of the sample time reach the library.
    mCalibrationIn.time = static_cast<uint32_t>(sampleTime());
    memcpy(mCalibrationIn.mag, field, sizeof(field));
    ST_MagCalibration_API_Run(&mCalibrationOut, &mCalibrationIn);
    // The library runs before this check, so it also sees samples that arrive while no output is
    // enabled.
    if (mState.mEnabled == 0) return;

    if (dueLocked(kFieldWhat)) {
        sensors_vec_t& out = prepare(kFieldWhat).magnetic;
        memcpy(out.v, mCalibrationOut.calibrated, sizeof(out.v));
        // Each calibrated event takes its status from the library's accuracy byte.
        out.status = static_cast<int8_t>(static_cast<uint8_t>(mCalibrationOut.accuracy));
    }
    if (dueLocked(kUncalibratedWhat)) {
        uncalibrated_event_t& out = prepare(kUncalibratedWhat).uncalibrated_magnetic;
        memcpy(out.uncalib, field, sizeof(field));
        memcpy(out.bias, mCalibrationOut.bias, sizeof(out.bias));
    }
}
