// Gyroscope bias estimator, nine-axis build: one call per step with both samples. Bias file
// /data/STSensorHAL/iNemoEngine_gbias.dat. Safe to call from several threads at once.
#pragma once

#include "iNemoEngine_gbias_common.h"

#ifdef __cplusplus
extern "C" {
#endif

// One step per gyroscope sample: accelerometer in m/s^2 ((0, 0, 0) means no accelerometer
// data), gyroscope in rad/s. Ignored while the estimator is off.
void iNemoEngine_API_gbias_Run(const float acc[3], const float gyro[3]);

#ifdef __cplusplus
}
#endif
