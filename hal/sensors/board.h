// What a sensors build is made of: its sensor list, its drivers, which handle reaches which
// driver, and the board data of the motion drivers. One board file per build defines them.
#pragma once

#include <hardware/sensors.h>
#include <stddef.h>

#include <memory>
#include <vector>

#include "motion_sensor.h"
#include "sensor_base.h"

struct HandleRoute {
    int handle;
    const char* line; // debug line, "%d" the driver index (traced routes only)
    int index;        // driver index
};

// How the poll device routes and traces requests.
struct PollBoard {
    const HandleRoute* routes;
    size_t routeCount;
    bool traceRoutes;  // "RemoveME" lines around every lookup, "OK" lines after it
    bool tracePeriods; // "SensorsMarlo" period lines in setDelay and batch
};

extern const sensor_t sensor_list_table[];
extern const int kSensorCount;
extern const PollBoard kPollBoard;

// The drivers in driver-index order.
std::vector<std::unique_ptr<SensorBase>> createDrivers();

extern const MotionBoard kAccelBoard;
extern const MotionBoard kGyroBoard;
// The last gyroscope user also switches the bias estimator off, which saves its bias.
extern const bool kGyroEstimatorOffAtRelease;
// One step of the build's gyroscope bias estimator with the shared accelerometer sample.
void gyroBiasStep(const float acc[3], const float gyro[3]);
