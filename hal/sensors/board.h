// What a sensors build is made of: its sensor list, its drivers and which handle reaches
// which driver. One board file per build defines them.
#pragma once

#include <hardware/sensors.h>
#include <stddef.h>

#include <memory>
#include <vector>

#include "sensor_base.h"

struct HandleRoute {
    int handle;
    const char* line; // debug line, "%d" the driver index
    int index;        // driver index
};

extern const sensor_t sensor_list_table[];
extern const int kSensorCount;
extern const HandleRoute kHandleRoutes[];
extern const size_t kHandleRouteCount;

// The drivers in driver-index order.
std::vector<std::unique_ptr<SensorBase>> createDrivers();
