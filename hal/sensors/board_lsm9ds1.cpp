// Nine-axis board: LSM9DS1 accelerometer, gyroscope and magnetometer on EV_ABS input devices.
#include <iNemoEngine_gbias_9X_API.h>

#include <iterator>

#include "accel_sensor.h"
#include "board.h"
#include "gyro_sensor.h"
#include "magn_sensor.h"
#include "sensor_handles.h"

namespace {

constexpr char kST[] = "STMicroelectronics";
constexpr char kAccelName[] = "LSM9DS1 3-axis Accelerometer Sensor";
constexpr char kMagnName[] = "LSM9DS1 3-axis Magnetometer Sensor";
constexpr char kGyroName[] = "LSM9DS1 3-axis Gyroscope sensor";

// Row builder with the vendor fixed and a resolution of 0; as on the other board, every field
// after minDelay is zero or null.
constexpr sensor_t row(const char* name, int handle, int type, float maxRange, float power,
                       int32_t minDelay) {
    return {name, kST, 1, handle, type, maxRange, 0, power, minDelay, 0, 0, {}};
}

// Driver indexes; the static_assert in createDrivers ties their values to the push order written
// there.
enum DriverIndex : int {
    kGyro,
    kAccel,
    kMagn,
};

// The magnetic field and the uncalibrated magnetic field handles share one enable path, so
// enabling either writes the same attribute. The accelerometer and the gyroscope have their own
// subfolders.
constexpr SensorAttribute kEnableRows[] = {
        {SENSORS_ACCELEROMETER_HANDLE, "device/accelerometer/enable_device",
         "AccelSensor::Enable(Accel)"},
        {SENSORS_MAGNETIC_FIELD_HANDLE, "device/enable_device", "MagnSensor::Enable()"},
        {SENSORS_UNCALIB_MAGNETIC_FIELD_HANDLE, "device/enable_device", "MagnSensor::Enable()"},
        {SENSORS_GYROSCOPE_HANDLE, "device/gyroscope/enable_device", "GyroSensor::Enable()"},
};
// Periods follow the same sharing: handle 13 reuses the accelerometer's pollrate_ms, and both
// magnetometer handles write the magnetometer's.
constexpr SensorAttribute kDelayRows[] = {
        {SENSORS_ACCELEROMETER_HANDLE, "device/accelerometer/pollrate_ms", "AccelSensor::Delay()"},
        {13, "device/accelerometer/pollrate_ms", "AccelSensor::Delay()"},
        {SENSORS_MAGNETIC_FIELD_HANDLE, "device/pollrate_ms", "MagnSensor::Delay()"},
        {SENSORS_UNCALIB_MAGNETIC_FIELD_HANDLE, "device/pollrate_ms", "MagnSensor::Delay()"},
        {SENSORS_GYROSCOPE_HANDLE, "device/gyroscope/pollrate_ms", "Gyro::Delay()"},
};
// None of the three tables has a row for the uncalibrated gyroscope handle.
constexpr SensorAttribute kFullScaleRows[] = {
        {SENSORS_ACCELEROMETER_HANDLE, "device/accelerometer/range", "AccelSensor::setFullScale()"},
        {SENSORS_MAGNETIC_FIELD_HANDLE, "device/range", "MagnSensor::setFullScale()"},
        {SENSORS_UNCALIB_MAGNETIC_FIELD_HANDLE, "device/range", "MagnSensor::setFullScale()"},
        {SENSORS_GYROSCOPE_HANDLE, "device/gyroscope/range", "Gyro::setFullScale()"},
};

// Accelerometer whats: its own handle is 0, the magnetic field 3 and the gyroscope 9. There is no
// fusion source entry on this board.
constexpr WhatRoute kAccelWhats[] = {
        {SENSORS_ACCELEROMETER_HANDLE, 0},
        {SENSORS_MAGNETIC_FIELD_HANDLE, 3},
        {SENSORS_GYROSCOPE_HANDLE, 9},
};
constexpr WhatRoute kGyroWhats[] = {
        {SENSORS_GYROSCOPE_HANDLE, 0},
        {SENSORS_UNCALIB_GYROSCOPE_HANDLE, 1},
};
// X' = X, Y' = -Y, Z' = Z.
constexpr float kAxes[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};

// Handles 0 to 14; the others are refused.
const HandleRoute kHandleRoutes[] = {
        {SENSORS_ACCELEROMETER_HANDLE, nullptr, kAccel},
        {SENSORS_MAGNETIC_FIELD_HANDLE, nullptr, kMagn},
        {SENSORS_GYROSCOPE_HANDLE, nullptr, kGyro},
        {SENSORS_UNCALIB_GYROSCOPE_HANDLE, nullptr, kGyro},
        {SENSORS_UNCALIB_MAGNETIC_FIELD_HANDLE, nullptr, kMagn},
};

} // namespace

const SensorAttributeTable kEnableAttributes = attributeTable(kEnableRows);
const SensorAttributeTable kDelayAttributes = attributeTable(kDelayRows);
const SensorAttributeTable kFullScaleAttributes = attributeTable(kFullScaleRows);
// Empty: this board has no command attributes.
const SensorAttributeTable kCommandAttributes = {nullptr, 0};

// minDelay is 1050 us for the accelerometer and gyroscopes and 12500 us for both magnetometer
// rows, all non-zero, so every row is a continuous sensor.
const sensor_t sensor_list_table[] = {
        row(kAccelName, SENSORS_ACCELEROMETER_HANDLE, SENSOR_TYPE_ACCELEROMETER, 78.4532f, 0.6f,
            1050),
        row(kMagnName, SENSORS_MAGNETIC_FIELD_HANDLE, SENSOR_TYPE_MAGNETIC_FIELD, 810, 0.6f, 12500),
        row(kGyroName, SENSORS_GYROSCOPE_HANDLE, SENSOR_TYPE_GYROSCOPE, 34.906586f, 4.0f, 1050),
        row(kGyroName, SENSORS_UNCALIB_GYROSCOPE_HANDLE, SENSOR_TYPE_GYROSCOPE_UNCALIBRATED,
            34.906586f, 4.6f, 1050),
        row(kMagnName, SENSORS_UNCALIB_MAGNETIC_FIELD_HANDLE,
            SENSOR_TYPE_MAGNETIC_FIELD_UNCALIBRATED, 810, 0.6f, 12500),
};
const int kSensorCount = std::size(sensor_list_table);

// Routes are untraced, as their lines are null, while setDelay and batch log period lines.
const PollBoard kPollBoard = {kHandleRoutes, std::size(kHandleRoutes), false, true};

const MotionBoard kAccelBoard = {
        .inputName = "lsm9ds1_acc",
        .routes = kAccelWhats,
        .routeCount = std::size(kAccelWhats),
        .remap = kAxes,
        .scale = 9.80665e-06f, // micro-g to m/s^2
        .protocol = MotionProtocol::kAbsRecordTime,
        .initialFullScale = 4, // g
        .firstDecimatedWhat = 0,
        .maxPeriodMs = 0,
        .switchOffWhenEmpty = false,
};
// Only the fusion what (2, not served here) is decimated: both outputs pass every sample.
const MotionBoard kGyroBoard = {
        .inputName = "lsm9ds1_gyr",
        .routes = kGyroWhats,
        .routeCount = std::size(kGyroWhats),
        .remap = kAxes,
        .scale = 1.7453291e-07f, // to rad/s
        .protocol = MotionProtocol::kAbsRecordTime,
        .initialFullScale = 2000, // degrees per second
        .firstDecimatedWhat = 2,
        .maxPeriodMs = 0,
        .switchOffWhenEmpty = false,
};
// Unlike the six-axis board, releasing the last gyroscope user here also stops the estimator.
const bool kGyroEstimatorOffAtRelease = true;

// The nine-axis library takes both samples in one step call, so there is no separate accelerometer
// setter.
void gyroBiasStep(const float acc[3], const float gyro[3]) {
    iNemoEngine_API_gbias_Run(acc, gyro);
}

// The drivers are built magnetometer first but pushed in DriverIndex order; only the push order
// sets the indexes the routes use.
std::vector<std::unique_ptr<SensorBase>> createDrivers() {
    auto magn = std::make_unique<MagnSensor>();
    auto gyro = std::make_unique<GyroSensor>();
    auto accel = std::make_unique<AccelSensor>();
    std::vector<std::unique_ptr<SensorBase>> drivers;
    drivers.push_back(std::move(gyro));
    drivers.push_back(std::move(accel));
    drivers.push_back(std::move(magn));
    // Breaks the build if the enum values move away from the push order written above.
    static_assert(kGyro == 0 && kAccel == 1 && kMagn == 2, "driver indexes");
    return drivers;
}
