// C interface of the gyroscope bias estimator. Built twice: the reference build (accelerometer
// handed in separately) and, with INEMO_GBIAS_9X, the nine-axis build.
#include <errno.h>

#include <cv/device_root.h>
#include <cv/export.h>

#include <mutex>

#include "file_store.h"
#include "gyro_bias_estimator.h"

#ifdef INEMO_GBIAS_9X
#include "iNemoEngine_gbias_9X_API.h"
#else
#include "iNemoEngine_gbias_API.h"
#endif

using stsensors::GyroBiasEstimator;
using stsensors::Vec3;

namespace {

#ifdef INEMO_GBIAS_9X
// The nine-axis build keeps its file in this directory, which Initialization creates.
constexpr char kDataDir[] = "/data/STSensorHAL";
constexpr char kBiasFile[] = "/data/STSensorHAL/iNemoEngine_gbias.dat";
#else
constexpr char kDataDir[] = "";
constexpr char kBiasFile[] = "/data/iNemoEngine_gbias.dat";
#endif
// Octal mode: read, write and search for owner and group, read and search for others.
constexpr mode_t kDataDirMode = 0775;

// The estimator gets its device path the first time library() is called, so the bias file is fixed
// for the life of the process.
struct Library {
    std::mutex mutex;
    GyroBiasEstimator estimator{cv::devicePath(kBiasFile)}; // guarded by mutex
};

Library& library() {
    static Library lib;
    return lib;
}

} // namespace

// A non-null `reserved` is rejected before locking. makeDir's result is ignored, and this returns
// 0 either way.
extern "C" CV_EXPORT int iNemoEngine_API_gbias_Initialization(const void* reserved) {
    if (reserved != nullptr) return -EINVAL;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // Without the directory the bias only lives in memory; saving reports the error.
    if (kDataDir[0] != '\0') stsensors::makeDir(cv::devicePath(kDataDir), kDataDirMode);
    lib.estimator.initialize();
    return 0;
}

// Any nonzero `on` counts as on. The estimator's result, including a failed save, is returned as
// it stands.
extern "C" CV_EXPORT int iNemoEngine_API_gbias_enable(int on) {
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    return lib.estimator.enable(on != 0);
}

extern "C" CV_EXPORT void iNemoEngine_API_gbias_set_frequency(unsigned int hz) {
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.estimator.setFrequency(hz);
}

#ifdef INEMO_GBIAS_9X
// Both samples are applied under one lock, so no other thread's step can fall between this step's
// accelerometer sample and its gyroscope step.
extern "C" CV_EXPORT void iNemoEngine_API_gbias_Run(const float acc[3], const float gyro[3]) {
    if (acc == nullptr || gyro == nullptr) return;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.estimator.setAccel(Vec3::fromFloats(acc));
    lib.estimator.run(Vec3::fromFloats(gyro));
}
#else
// The sample stays in the estimator and is used by every following step until the next call
// replaces it.
extern "C" CV_EXPORT void iNemoEngine_API_set_accel_data(const float acc[3]) {
    if (acc == nullptr) return;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.estimator.setAccel(Vec3::fromFloats(acc));
}

extern "C" CV_EXPORT void iNemoEngine_API_gbias_Run(const float gyro[3]) {
    if (gyro == nullptr) return;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.estimator.run(Vec3::fromFloats(gyro));
}
#endif

// A null `out` and an estimator that is off both give -EINVAL. `out` is written only on success.
extern "C" CV_EXPORT int iNemoEngine_API_Get_gbias(float out[3]) {
    if (out == nullptr) return -EINVAL;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    Vec3 bias;
    if (!lib.estimator.bias(&bias)) return -EINVAL;
    bias.toFloats(out);
    return 0;
}
