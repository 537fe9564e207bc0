// Gyroscope bias estimator, reference build: the accelerometer sample is handed in before
// each gyroscope step. Bias file /data/iNemoEngine_gbias.dat. Safe to call from several
// threads at once.
#pragma once

#include "iNemoEngine_gbias_common.h"

#ifdef __cplusplus
extern "C" {
#endif

// Latest accelerometer sample in m/s^2; (0, 0, 0) means no accelerometer data.
void iNemoEngine_API_set_accel_data(const float acc[3]);

// One step per gyroscope sample (rad/s); ignored while the estimator is off.
void iNemoEngine_API_gbias_Run(const float gyro[3]);

#ifdef __cplusplus
}
#endif
