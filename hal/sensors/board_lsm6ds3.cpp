// Reference board: LSM6DS3 motion sensor with fusion, step functions and the light and
// proximity chip.
#include <iNemoEngine_gbias_API.h>

#include "accel_sensor.h"
#include "board.h"
#include "fusion_sensor.h"
#include "gyro_sensor.h"
#include "light_sensors.h"
#include "sensor_handles.h"
#include "step_sensors.h"

#include <iterator>

namespace {

constexpr char kST[] = "STMicroelectronics";
constexpr char kON[] = "ON Semiconductor";
constexpr char kGyroName[] = "LSM6DS3 3-axis Gyroscope sensor";

// Builds one sensor list row at version 1; every field after minDelay is zero or null, so no row
// of this board declares FIFO space.
constexpr sensor_t row(const char* name, const char* vendor, int handle, int type, float maxRange,
                       float resolution, float power, int32_t minDelay) {
    return {name, vendor, 1, handle, type, maxRange, resolution, power, minDelay, 0, 0, {}};
}

// Driver indexes, in the order createDrivers pushes the drivers. The routes name drivers by these
// values, so moving a push without its enumerator sends a handle to the wrong driver. Nothing in
// this file checks the two orders against each other.
enum DriverIndex : int {
    kGyro,
    kAccel,
    kFusion,
    kStepCounter,
    kStepDetector,
    kSignMotion,
    kLight,
    kProximity,
};

// Each row ties a handle to an attribute path and a label. The uncalibrated gyroscope, the fusion
// outputs, light and proximity have no enable row here.
constexpr SensorAttribute kEnableRows[] = {
        {SENSORS_ACCELEROMETER_HANDLE, "accel/enable", "AccelSensor::Enable(Accel)"},
        {SENSORS_GYROSCOPE_HANDLE, "gyro/enable", "GyroSensor::Enable()"},
        {SENSORS_STEP_COUNTER_HANDLE, "step_c/enable", "StepCounterSensor::Enable()"},
        {SENSORS_STEP_DETECTOR_HANDLE, "step_d/enable", "StepDetectorSensor::Enable()"},
        {SENSORS_SIGN_MOTION_HANDLE, "sign_m/enable", "SignMotionSensor::Enable()"},
};
// Handle 13 shares the accelerometer's polling-rate path and label, so a period for either lands
// on the same attribute. The step counter's period goes to its maximum delivery rate attribute.
constexpr SensorAttribute kDelayRows[] = {
        {SENSORS_ACCELEROMETER_HANDLE, "accel/polling_rate", "AccelSensor::Delay()"},
        {13, "accel/polling_rate", "AccelSensor::Delay()"},
        {SENSORS_GYROSCOPE_HANDLE, "gyro/polling_rate", "Gyro::Delay()"},
        {SENSORS_STEP_COUNTER_HANDLE, "step_c/max_delivery_rate", "StepCounterSensor::Delay()"},
};
constexpr SensorAttribute kFullScaleRows[] = {
        {SENSORS_ACCELEROMETER_HANDLE, "accel/scale", "AccelSensor::setFullScale()"},
        {SENSORS_GYROSCOPE_HANDLE, "gyro/scale", "Gyro::setFullScale()"},
};
// Command rows carry no path, only the accelerometer's label, for the accelerometer handle and for
// handle 13.
constexpr SensorAttribute kCommandRows[] = {
        {SENSORS_ACCELEROMETER_HANDLE, nullptr, "AccelSensor::Command()"},
        {13, nullptr, "AccelSensor::Command()"},
};

// The what number the accelerometer driver gives each handle that asks for it. The fusion source
// takes what 2, the handle fusion_sensor.cpp enables it with, and the gyroscope handle takes what
// 9.
constexpr WhatRoute kAccelWhats[] = {
        {SENSORS_ACCELEROMETER_HANDLE, 0},
        {kFusionSourceHandle, 2},
        {SENSORS_GYROSCOPE_HANDLE, 9},
};
// The gyroscope driver's whats: its calibrated and uncalibrated outputs are 0 and 1, and the
// fusion source is again what 2.
constexpr WhatRoute kGyroWhats[] = {
        {SENSORS_GYROSCOPE_HANDLE, 0},
        {SENSORS_UNCALIB_GYROSCOPE_HANDLE, 1},
        {kFusionSourceHandle, 2},
};
// X' = Y, Y' = -X, Z' = Z.
constexpr float kAxes[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};

} // namespace

const SensorAttributeTable kEnableAttributes = attributeTable(kEnableRows);
const SensorAttributeTable kDelayAttributes = attributeTable(kDelayRows);
const SensorAttributeTable kFullScaleAttributes = attributeTable(kFullScaleRows);
const SensorAttributeTable kCommandAttributes = attributeTable(kCommandRows);

// One row per handle, not in driver-index order, and both gyroscope rows share one name. The step,
// significant-motion, light and proximity rows have a minDelay of 0, so they are not continuous
// sensors.
const sensor_t sensor_list_table[] = {
        row("LSM6DS3 3-axis Accelerometer Sensor", kST, SENSORS_ACCELEROMETER_HANDLE,
            SENSOR_TYPE_ACCELEROMETER, 78.4532f, 0, 0.6f, 5000),
        row(kGyroName, kST, SENSORS_GYROSCOPE_HANDLE, SENSOR_TYPE_GYROSCOPE, 34.906586f, 0, 4.0f,
            5000),
        row(kGyroName, kST, SENSORS_UNCALIB_GYROSCOPE_HANDLE, SENSOR_TYPE_GYROSCOPE_UNCALIBRATED,
            34.906586f, 0, 4.6f, 5000),
        row("iNemoEngine Gravity sensor", kST, SENSORS_GRAVITY_HANDLE, SENSOR_TYPE_GRAVITY,
            9.80665f, 0, 4.6f, 10000),
        row("iNemoEngine Linear Acceleration sensor", kST, SENSORS_LINEAR_ACCELERATION_HANDLE,
            SENSOR_TYPE_LINEAR_ACCELERATION, 68.64655f, 0, 4.6f, 10000),
        row("iNemoEngine Game Rotation sensor", kST, SENSORS_GAME_ROTATION_HANDLE,
            SENSOR_TYPE_GAME_ROTATION_VECTOR, 34.906586f, 0, 4.6f, 10000),
        row("LSM6DS3 Step Counter sensor", kST, SENSORS_STEP_COUNTER_HANDLE,
            SENSOR_TYPE_STEP_COUNTER, 65535, 1, 0.6f, 0),
        row("LSM6DS3 Step Detector Sensor", kST, SENSORS_STEP_DETECTOR_HANDLE,
            SENSOR_TYPE_STEP_DETECTOR, 1, 1, 0.6f, 0),
        row("LSM6DS3 Significant Motion Sensor", kST, SENSORS_SIGN_MOTION_HANDLE,
            SENSOR_TYPE_SIGNIFICANT_MOTION, 1, 1, 0.6f, 0),
        row("NOA3301 Light sensor", kON, SENSORS_LIGHT_HANDLE, SENSOR_TYPE_LIGHT, 27000, 1, 0.75f,
            0),
        row("NOA3301 Proximity sensor", kON, SENSORS_PROXIMITY_HANDLE, SENSOR_TYPE_PROXIMITY, 5, 5,
            0.75f, 0),
};
// std::size keeps the count equal to the table's length when rows are added.
const int kSensorCount = std::size(sensor_list_table);

// The fusion driver sets the motion sensor's full scales; nothing is set on first enable.
const MotionBoard kAccelBoard = {
        .inputName = "ST LSM6DS3 Accelerometer Sensor",
        .routes = kAccelWhats,
        .routeCount = std::size(kAccelWhats),
        .remap = kAxes,
        .scale = 9.80665e-06f, // micro-g to m/s^2
        .protocol = MotionProtocol::kMscTimeCodes,
        .initialFullScale = 0,
        .firstDecimatedWhat = 0,
        .maxPeriodMs = 0,
        .switchOffWhenEmpty = false,
};
// Differs from the accelerometer board only in input name, whats and scale; both read EV_MSC time
// codes and share the axis remap, under which a sample (1, 2, 3) becomes (2, -1, 3).
const MotionBoard kGyroBoard = {
        .inputName = "ST LSM6DS3 Gyroscope Sensor",
        .routes = kGyroWhats,
        .routeCount = std::size(kGyroWhats),
        .remap = kAxes,
        .scale = 1.7453292e-08f, // micro-degrees per second to rad/s
        .protocol = MotionProtocol::kMscTimeCodes,
        .initialFullScale = 0,
        .firstDecimatedWhat = 0,
        .maxPeriodMs = 0,
        .switchOffWhenEmpty = false,
};
// False: releasing the last gyroscope user leaves this board's bias estimator running.
const bool kGyroEstimatorOffAtRelease = false;

// Sets the shared accelerometer sample first, so the estimator step run on the gyroscope sample
// sees this call's accelerometer data.
void gyroBiasStep(const float acc[3], const float gyro[3]) {
    iNemoEngine_API_set_accel_data(acc);
    iNemoEngine_API_gbias_Run(gyro);
}

namespace {

// Three fusion handles share kFusion and both gyroscope handles share kGyro. Each line is logged
// with its driver index in place of %d.
const HandleRoute kHandleRoutes[] = {
        {SENSORS_ACCELEROMETER_HANDLE, "RemoveME case SENSORS_ACCELEROMETER_HANDLE ret accel %d",
         kAccel},
        {SENSORS_GYROSCOPE_HANDLE, "RemoveME case SENSORS_GYROSCOPE_HANDLE gyro %d", kGyro},
        {SENSORS_LIGHT_HANDLE, "RemoveME case SENSORS_LIGHT_HANDLE light %d", kLight},
        {SENSORS_PROXIMITY_HANDLE, "RemoveME case SENSORS_PROXIMITY_HANDLE proximity %d",
         kProximity},
        {SENSORS_GRAVITY_HANDLE, "RemoveME case SENSORS_GRAVITY_HANDLE inemo %d", kFusion},
        {SENSORS_LINEAR_ACCELERATION_HANDLE,
         "RemoveME case SENSORS_LINEAR_ACCELERATION_HANDLE inemo %d", kFusion},
        {SENSORS_GAME_ROTATION_HANDLE, "RemoveME case SENSORS_GAME_ROTATION_HANDLE inemo %d",
         kFusion},
        {SENSORS_UNCALIB_GYROSCOPE_HANDLE, "RemoveME case SENSORS_UNCALIB_GYROSCOPE_HANDLE gyro %d",
         kGyro},
        {SENSORS_STEP_COUNTER_HANDLE, "RemoveME case SENSORS_STEP_COUNTER_HANDLE step_c %d",
         kStepCounter},
        {SENSORS_STEP_DETECTOR_HANDLE, "RemoveME case SENSORS_STEP_DETECTOR_HANDLE step_d %d",
         kStepDetector},
        {SENSORS_SIGN_MOTION_HANDLE, "RemoveME case SENSORS_SIGN_MOTION_HANDLE sign_m %d",
         kSignMotion},
};

} // namespace

// Route tracing is on and period tracing is off: each lookup logs its route's line, and setDelay
// and batch log no period line.
const PollBoard kPollBoard = {kHandleRoutes, std::size(kHandleRoutes), true, false};

// Pushes one driver per DriverIndex in enum order, and the vector position is the index the routes
// use. The fusion driver at kFusion builds its own accelerometer and gyroscope objects besides
// those at kAccel and kGyro.
std::vector<std::unique_ptr<SensorBase>> createDrivers() {
    std::vector<std::unique_ptr<SensorBase>> drivers;
    drivers.push_back(std::make_unique<GyroSensor>());
    drivers.push_back(std::make_unique<AccelSensor>());
    drivers.push_back(std::make_unique<iNemoEngineSensor>());
    drivers.push_back(std::make_unique<StepCounterSensor>());
    drivers.push_back(std::make_unique<StepDetectorSensor>());
    drivers.push_back(std::make_unique<SignMotionSensor>());
    drivers.push_back(std::make_unique<LightSensor>());
    drivers.push_back(std::make_unique<ProximitySensor>());
    return drivers;
}
