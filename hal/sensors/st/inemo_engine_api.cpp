// C interface of the fusion library.
#include <errno.h>
#include <stddef.h>

#include <cv/device_root.h>

#include <memory>
#include <mutex>

#include "bias_file.h"
#include "cv/export.h"
#include "cv/layout.h"
#include "fusion_filter.h"
#include "iNemoEngine_API.h"

// Layout the sensors module fills in: 40 bytes on the 32-bit device, where the closing
// pointer sits at offset 36; on a 64-bit host the pointer is aligned to 8.
static_assert(offsetof(iNemoEngine_API_Params, sample_rate_hz) == 0, "params record");
// The build fails if the record drifts from the layout the sensors module fills in, so any change
// to a field has to move these checks and the module's writer together.
static_assert(offsetof(iNemoEngine_API_Params, mode) == 4, "params record");
static_assert(offsetof(iNemoEngine_API_Params, constants) == 8, "params record");
static_assert(offsetof(iNemoEngine_API_Params, gbias_file) == CV_LAYOUT(36, 40), "params record");
static_assert(sizeof(iNemoEngine_API_Params) == CV_LAYOUT(40, 48), "params record");
// The knob record has to stay exactly 3 bytes.
static_assert(sizeof(iNemoEngine_API_Knobs) == 3, "knob record");

using stsensors::FusionConfig;
using stsensors::FusionFilter;
using stsensors::Quat;
using stsensors::Vec3;

namespace {

// The default is passed through cv::devicePath into makeFusionConfig. Enable-off saves to the path
// that makeFusionConfig puts in config.biasFile.
constexpr char kDefaultBiasFile[] = "/data/iNemo_gbias.dat";

// There is one instance per process, reached only through library(). Each successful
// Initialization replaces its filter.
struct Library {
    std::mutex mutex;
    // guarded by mutex; null until initialised
    std::unique_ptr<FusionFilter> filter;
    // The file the gyroscope bias is saved to when an output is switched off. It is set under the
    // lock together with filter.
    std::string biasFile;
};

// As a function-local static it is built on the first call, and C++ makes that construction
// thread-safe.
Library& library() {
    static Library lib;
    return lib;
}

// Before Initialization this returns -ENODEV. Any nonzero `on` enables the output and returns 0
// without touching the file. Switching off saves the filter's current gyroscope bias while still
// holding the lock and returns the save's result.
int enableOutput(FusionFilter::Output output, int on) {
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (!lib.filter) return -ENODEV;
    lib.filter->enable(output, on != 0);
    if (on) return 0;
    return stsensors::saveBiasFile(lib.biasFile, lib.filter->gyroBias(), stsensors::kRadPerSec);
}

// Calls the pointer-to-member getter under the lock. A false result from it becomes -EAGAIN, and
// -ENODEV comes back before Initialization.
template <typename T, typename Getter>
int getResult(Getter getter, T* result) {
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (!lib.filter) return -ENODEV;
    return ((*lib.filter).*getter)(result) ? 0 : -EAGAIN;
}

// A null `out` is rejected before locking. `out` is written only when the result is 0.
int getVector(bool (FusionFilter::*getter)(Vec3*) const, float out[3]) {
    if (out == nullptr) return -EINVAL;
    Vec3 v;
    const int result = getResult(getter, &v);
    if (result == 0) v.toFloats(out);
    return result;
}

} // namespace

// The config is built and the bias file loaded before taking the lock, so file I/O never holds the
// mutex. A config error returns early and keeps any earlier filter. A repeat call replaces the
// filter, starting again from the bias on file.
extern "C" CV_EXPORT int iNemoEngine_API_Initialization(const iNemoEngine_API_Params* params,
                                                        const iNemoEngine_API_Knobs* knobs) {
    FusionConfig config;
    const int result =
            stsensors::makeFusionConfig(params, knobs, cv::devicePath(kDefaultBiasFile), &config);
    if (result != 0) return result;
    const Vec3 bias = stsensors::loadBiasFile(config.biasFile, stsensors::kRadPerSec);
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.biasFile = config.biasFile;
    lib.filter = std::make_unique<FusionFilter>(config, bias);
    return 0;
}

extern "C" CV_EXPORT int iNemoEngine_API_enable_6X(int on) {
    return enableOutput(FusionFilter::k6X, on);
}

extern "C" CV_EXPORT int iNemoEngine_API_enable_9X(int on) {
    return enableOutput(FusionFilter::k9X, on);
}

// A null input, or a library that has not been initialised yet, makes this return without doing
// anything.
extern "C" CV_EXPORT void iNemoEngine_API_Run(int64_t dt_ns, const float in[9]) {
    if (in == nullptr) return;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (lib.filter) lib.filter->run(dt_ns, in);
}

extern "C" CV_EXPORT int iNemoEngine_API_Get_Gravity(float out[3]) {
    return getVector(&FusionFilter::gravity, out);
}

extern "C" CV_EXPORT int iNemoEngine_API_Get_Linear_Acceleration(float out[3]) {
    return getVector(&FusionFilter::linearAcceleration, out);
}

// The components go out in x, y, z, w order, scalar last, narrowed to float. Nothing is written
// unless the result is 0.
extern "C" CV_EXPORT int iNemoEngine_API_Get_6X_Quaternion(float out[4]) {
    if (out == nullptr) return -EINVAL;
    Quat q;
    const int result = getResult(&FusionFilter::quaternion, &q);
    if (result == 0) {
        out[0] = static_cast<float>(q.x);
        out[1] = static_cast<float>(q.y);
        out[2] = static_cast<float>(q.z);
        out[3] = static_cast<float>(q.w);
    }
    return result;
}
