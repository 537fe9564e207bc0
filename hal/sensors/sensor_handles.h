// Sensor handles of both modules, and the handle under which the fusion driver
// registers itself with the accelerometer and gyroscope drivers.
#pragma once

enum : int {
    SENSORS_ACCELEROMETER_HANDLE = 0,
    SENSORS_MAGNETIC_FIELD_HANDLE = 1,
    SENSORS_GYROSCOPE_HANDLE = 3,
    SENSORS_LIGHT_HANDLE = 4,
    SENSORS_PROXIMITY_HANDLE = 7,
    SENSORS_GRAVITY_HANDLE = 8,
    SENSORS_LINEAR_ACCELERATION_HANDLE = 9,
    SENSORS_GAME_ROTATION_HANDLE = 11,
    SENSORS_UNCALIB_GYROSCOPE_HANDLE = 12,
    SENSORS_UNCALIB_MAGNETIC_FIELD_HANDLE = 14,
    SENSORS_STEP_COUNTER_HANDLE = 19,
    SENSORS_STEP_DETECTOR_HANDLE = 20,
    SENSORS_SIGN_MOTION_HANDLE = 21,
};

constexpr int kFusionSourceHandle = 16;
