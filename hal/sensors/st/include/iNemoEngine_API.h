// iNemoEngine sensor fusion: gravity, linear acceleration and game rotation from the
// accelerometer and gyroscope. Safe to call from several threads at once.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define INEMO_ENGINE_CONSTANT_DEFAULT (-1.0f)

// Initialisation record. A constant of INEMO_ENGINE_CONSTANT_DEFAULT asks for the default.
typedef struct {
    float sample_rate_hz; // nominal filter rate, 30 to 60 Hz
    uint16_t mode;        // tilt-correction speed, 0 (slowest) to 3 (fastest)
    // [0] accelerometer stillness threshold, variance per axis in (m/s^2)^2
    // [1] gyroscope stillness threshold, variance per axis in (rad/s)^2
    // [2] magnetometer stillness threshold, variance per axis in (input unit)^2
    //     (a window is still while the mean of its three axes' variances stays below)
    // [3] tilt-correction gain in 1/s (default: by mode)
    // [4] share of the still-window mean taken into the bias, above 0 up to 1 (default 0.5)
    // [5] stillness window in seconds (default 0.5)
    // [6] accelerometer trust band in m/s^2 around 1 g (default 2)
    float constants[7];
    // Gyroscope bias file; null: /data/iNemo_gbias.dat on the device.
    const char* gbias_file;
} iNemoEngine_API_Params;

// Switches, each 0 or 1.
typedef struct {
    uint8_t gbias_learning;     // learn the gyroscope bias while the device is still
    uint8_t magnetometer_still; // the magnetometer must be steady too to count as still
    uint8_t tilt_correction;    // the accelerometer corrects the tilt
} iNemoEngine_API_Knobs;

// Loads the bias file; both filters start off. 0, or -EINVAL for an invalid record.
int iNemoEngine_API_Initialization(const iNemoEngine_API_Params* params,
                                   const iNemoEngine_API_Knobs* knobs);

// Switch the 6-axis (game rotation) or 9-axis (gravity, linear acceleration) filter.
// Every call with 0 saves the bias file. 0, -ENODEV before a successful initialisation, or a
// negative errno when saving failed.
int iNemoEngine_API_enable_6X(int on);
int iNemoEngine_API_enable_9X(int on);

// One filter step: dt in ns; in = accelerometer (m/s^2), magnetic vector, gyroscope (rad/s).
void iNemoEngine_API_Run(int64_t dt_ns, const float in[9]);

// 0 with the result written; otherwise nothing is written: -EAGAIN while the filter is off or
// has had no step since it came on, -ENODEV before initialisation, -EINVAL for a null `out`.
int iNemoEngine_API_Get_Gravity(float out[3]);
int iNemoEngine_API_Get_Linear_Acceleration(float out[3]);
// Device-to-world rotation x, y, z, w (unit, w >= 0).
int iNemoEngine_API_Get_6X_Quaternion(float out[4]);

#ifdef __cplusplus
}
#endif
