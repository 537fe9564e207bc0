// The gyroscope bias file, the soft-iron matrix text and the magnetometer state file, of any
// length and content. What they answer is finite, and a decoded state stays in its ranges.
#include <math.h>
#include <stdint.h>

#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "bias_file.h"
#include "cvtest/fuzz.h"
#include "mag_files.h"

namespace {

bool finite(const stsensors::Vec3& v) {
    return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int file = input.ConsumeIntegralInRange(0, 2);
    const bool degrees = input.ConsumeBool();
    std::string contents = input.ConsumeRemainingBytesAsString();
    if (file == 0) {
        cvtest::fuzzRoot().write("/data/iNemo_gbias.dat", contents);
        const stsensors::Vec3 bias =
                stsensors::loadBiasFile(cvtest::fuzzRoot().path("/data/iNemo_gbias.dat"),
                                        degrees ? stsensors::kDegPerSec : stsensors::kRadPerSec);
        if (!finite(bias)) __builtin_trap();
    } else if (file == 1) {
        const stsensors::Matrix3 matrix = stsensors::parseSoftIronMatrix(contents);
        for (const auto& row : matrix.m) {
            if (!isfinite(row[0]) || !isfinite(row[1]) || !isfinite(row[2])) __builtin_trap();
        }
    } else {
        // Past the check value only with the right one: the flag stamps it on a whole file.
        if (degrees && contents.size() == stsensors::kMagStateFileSize) {
            const uint32_t crc = stsensors::crc32(reinterpret_cast<const uint8_t*>(contents.data()),
                                                  stsensors::kMagStateFileSize - 4);
            for (int i = 0; i < 4; ++i) {
                contents[stsensors::kMagStateFileSize - 4 + i] = static_cast<char>(crc >> (8 * i));
            }
        }
        stsensors::MagState state;
        if (!stsensors::decodeMagState(contents, &state)) return 0;
        if (state.pointCount < 0 || state.pointCount > stsensors::kMagMaxPoints ||
            state.accuracy < 0 || state.accuracy > 3 || !finite(state.bias)) {
            __builtin_trap();
        }
    }
    return 0;
}
