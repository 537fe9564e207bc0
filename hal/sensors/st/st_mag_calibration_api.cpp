// C interface of the magnetometer calibration.
#include <errno.h>
#include <stddef.h>

#include <cv/device_root.h>

#include <mutex>

#include "ST_MagCalibration_API.h"
#include "cv/export.h"
#include "file_store.h"
#include "mag_calibrator.h"
#include "mag_files.h"

// These checks fix the C records' sizes and offsets, so a header edit that moves a field breaks
// the build instead of the callers.
static_assert(sizeof(ST_MagCalibration_Input) == 16, "input record");
static_assert(offsetof(ST_MagCalibration_Input, mag) == 4, "input record");
static_assert(sizeof(ST_MagCalibration_Output) == 40, "output record");
static_assert(offsetof(ST_MagCalibration_Output, reserved) == 12, "output record");
static_assert(offsetof(ST_MagCalibration_Output, calibrated) == 24, "output record");
static_assert(offsetof(ST_MagCalibration_Output, accuracy) == 36, "output record");

using stsensors::MagCalibrator;
using stsensors::MagState;
using stsensors::Vec3;

namespace {

constexpr char kDataDir[] = "/data/STSensorHAL";
constexpr char kMatrixFile[] = "/data/STSensorHAL/STMagCalibration_SIMatrix.dat";
constexpr char kStateFile[] = "/data/STSensorHAL/STMagCalibration.dat";
constexpr mode_t kDataDirMode = 0775;
// Caps how much of the matrix file is read.
constexpr size_t kMaxMatrixFileSize = 4096;

// The initialised flag makes repeated Init or DeInit calls return 0 without doing the work again.
struct Library {
    std::mutex mutex;
    // guarded by mutex
    bool initialised = false;
    MagCalibrator calibrator;
};

Library& library() {
    static Library lib;
    return lib;
}

} // namespace

// period_ms is only checked for being positive. If creating the directory fails, the error is
// returned and the flag stays false, so a later Init tries again.
extern "C" CV_EXPORT int ST_MagCalibration_API_Init(int period_ms) {
    if (period_ms <= 0) return -EINVAL;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (lib.initialised) return 0;
    const int result = stsensors::makeDir(cv::devicePath(kDataDir), kDataDirMode);
    if (result != 0) return result;

    std::string text;
    // An unreadable matrix file becomes empty text, and parseSoftIronMatrix turns that into the
    // identity.
    if (stsensors::readFile(cv::devicePath(kMatrixFile), kMaxMatrixFileSize, &text) != 0) {
        text.clear();
    }
    lib.calibrator.setSoftIron(stsensors::parseSoftIronMatrix(text));
    // Without a sound saved state the calibration goes on from what it holds in memory.
    std::string data;
    MagState state;
    // A missing, short or corrupt state file leaves the calibrator's in-memory state as it is.
    if (stsensors::readFile(cv::devicePath(kStateFile), stsensors::kMagStateFileSize, &data) == 0 &&
        stsensors::decodeMagState(data, &state)) {
        lib.calibrator.setState(state);
    }
    lib.initialised = true;
    return 0;
}

// The flag is cleared before saving, so a failed write still leaves the library uninitialised, and
// the write's error is returned. The calibrator keeps its state in memory.
extern "C" CV_EXPORT int ST_MagCalibration_API_DeInit(int /*period_ms*/) {
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (!lib.initialised) return 0;
    lib.initialised = false;
    const auto bytes = stsensors::encodeMagState(lib.calibrator.state());
    return stsensors::writeFileAtomic(cv::devicePath(kStateFile), bytes.data(), bytes.size());
}

// Run does not check the initialised flag. Before Init it works on the calibrator's defaults: the
// identity soft-iron matrix and an empty state.
extern "C" CV_EXPORT int ST_MagCalibration_API_Run(ST_MagCalibration_Output* out,
                                                   const ST_MagCalibration_Input* in) {
    if (out == nullptr || in == nullptr) return -EINVAL;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    const stsensors::MagResult r = lib.calibrator.run(Vec3::fromFloats(in->mag));
    r.bias.toFloats(out->bias);
    // The reserved words are zeroed on every call.
    out->reserved[0] = out->reserved[1] = out->reserved[2] = 0;
    r.calibrated.toFloats(out->calibrated);
    out->accuracy = r.accuracy;
    return 0;
}
