// Magnetometer calibration: soft-iron matrix from a file, hard-iron offset fitted on the fly.
// Files under /data/STSensorHAL. Safe to call from several threads at once.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    uint32_t time; // sample time, low 32 bits of the nanoseconds
    float mag[3];  // field in uT
} ST_MagCalibration_Input;

typedef struct {
    float bias[3];       // hard-iron offset in uT
    float reserved[3];   // always 0
    float calibrated[3]; // soft-iron corrected field minus the offset, uT
    int32_t accuracy;    // 0 unreliable to 3 high
} ST_MagCalibration_Output;

// Creates /data/STSensorHAL when missing and loads the matrix and the saved state. `period_ms`
// is the sample period. A second call without DeInit does nothing. 0 or a negative errno.
int ST_MagCalibration_API_Init(int period_ms);

// Saves the state; a second call does nothing. 0 or a negative errno.
int ST_MagCalibration_API_DeInit(int period_ms);

// One calibration step; works on the in-memory state also before Init and after DeInit.
// 0, or -EINVAL for a null record.
int ST_MagCalibration_API_Run(ST_MagCalibration_Output* out, const ST_MagCalibration_Input* in);

#ifdef __cplusplus
}
#endif
