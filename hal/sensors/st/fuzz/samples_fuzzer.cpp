// Samples of any float values (NaN, infinities, denormals) and any time steps through the
// fusion filter, the gyroscope bias estimator and the magnetometer calibration. Every result
// a call reports as written is finite.
#include <math.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>

#include "ST_MagCalibration_API.h"
#include "cvtest/fuzz.h"
#include "iNemoEngine_API.h"
#include "iNemoEngine_gbias_API.h"

namespace {

// A nonzero result means nothing was written, so only results of 0 are checked. count is how many
// floats the call fills.
void checkFinite(int result, const float* values, int count) {
    if (result != 0) return;
    for (int i = 0; i < count; ++i) {
        if (!isfinite(values[i])) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cvtest::fuzzRoot().makeDir("/data");
    // Initialised once per process at 50 Hz and mode 2. The first three stillness constants are
    // set explicitly, the rest take their defaults, and the null file name selects the default
    // bias file.
    const iNemoEngine_API_Params params = {
            50.0f, 2, {0.00055f, 0.0012f, 0.000475f, -1, -1, -1, -1}, nullptr};
    // Bias learning and tilt correction on; the magnetometer is not required to be still.
    const iNemoEngine_API_Knobs knobs = {1, 0, 1};
    iNemoEngine_API_Initialization(&params, &knobs);
    iNemoEngine_API_gbias_Initialization(nullptr);
    iNemoEngine_API_gbias_enable(1);
    iNemoEngine_API_gbias_set_frequency(50);
    ST_MagCalibration_API_Init(20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Each input chooses which filters are on. Per the header, every switch to 0 also saves the
    // bias file.
    iNemoEngine_API_enable_6X(input.ConsumeBool());
    iNemoEngine_API_enable_9X(input.ConsumeBool());
    while (input.remaining_bytes() > 0) {
        // dt spans the whole int64 range, so zero and negative steps occur. The magnetometer input
        // keeps only its low 32 bits.
        const int64_t dt = input.ConsumeIntegral<int64_t>();
        float in[9];
        for (float& v : in)
            v = input.ConsumeFloatingPoint<float>();
        iNemoEngine_API_Run(dt, in);
        // The same nine floats feed every library: the gyroscope part (in + 6) goes to the bias
        // estimator and in[3..5] to the magnetometer calibration.
        iNemoEngine_API_set_accel_data(in);
        iNemoEngine_API_gbias_Run(in + 6);
        const ST_MagCalibration_Input mag = {static_cast<uint32_t>(dt), {in[3], in[4], in[5]}};
        ST_MagCalibration_Output out;
        checkFinite(ST_MagCalibration_API_Run(&out, &mag), out.calibrated, 3);
    }
    // Four floats so the same buffer serves the quaternion. The three-value getters are checked on
    // their first three only.
    float out[4];
    checkFinite(iNemoEngine_API_Get_Gravity(out), out, 3);
    checkFinite(iNemoEngine_API_Get_Linear_Acceleration(out), out, 3);
    checkFinite(iNemoEngine_API_Get_6X_Quaternion(out), out, 4);
    checkFinite(iNemoEngine_API_Get_gbias(out), out, 3);
    return 0;
}
