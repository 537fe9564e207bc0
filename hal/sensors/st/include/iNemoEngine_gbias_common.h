// Calls shared by both builds of the gyroscope bias estimator. The step differs between them:
// it comes with iNemoEngine_gbias_API.h or iNemoEngine_gbias_9X_API.h, each tied to its library.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// `reserved` must be null (or 0): loads the saved bias, zeros without a file. 0 or -EINVAL.
// While the estimator is on, its current estimate is kept.
int iNemoEngine_API_gbias_Initialization(const void* reserved);

// 1 switches the estimator on, 0 off; switching off saves the bias. 0, or a negative errno
// when saving failed.
int iNemoEngine_API_gbias_enable(int on);

// Gyroscope sample rate in Hz; 0 is ignored.
void iNemoEngine_API_gbias_set_frequency(unsigned int hz);

// While on: 0 and the bias in rad/s. While off (or for a null `out`): -EINVAL, nothing written.
int iNemoEngine_API_Get_gbias(float out[3]);

#ifdef __cplusplus
}
#endif
