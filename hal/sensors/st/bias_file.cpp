/*
 * Reads and writes the gyroscope bias file as three floats, converting between rad/s and the
 * file's unit with a factor the caller gives. The read is capped in size and checked for range,
 * and the write replaces the file whole.
 */
#include "bias_file.h"

#include <cstdint>

#include "file_store.h"
#include "le_bytes.h"

namespace stsensors {

namespace {

constexpr size_t kBiasFileSize = 12;
// Anything larger is not one of our files.
constexpr size_t kMaxReadSize = 4096;

} // namespace

Vec3 loadBiasFile(const std::string& path, double fileUnitsPerRadS) {
    std::string data;
    // A read error, a file over 4096 bytes or one under 12 bytes all give the zero bias. Bytes
    // past the first 12 are ignored.
    if (readFile(path, kMaxReadSize, &data) != 0 || data.size() < kBiasFileSize) return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    double v[3];
    for (int i = 0; i < 3; ++i) {
        // For example, with kDegPerSec a stored 1.0 reads as about 0.01745 rad/s.
        v[i] = getFloatLE(bytes + 4 * i) / fileUnitsPerRadS;
        // One bad axis rejects all three, so a partly valid file still gives zeros.
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > kMaxPlausibleBiasRadS) return {};
    }
    return {v[0], v[1], v[2]};
}

int saveBiasFile(const std::string& path, const Vec3& biasRadS, double fileUnitsPerRadS) {
    uint8_t bytes[kBiasFileSize];
    const double v[3] = {biasRadS.x, biasRadS.y, biasRadS.z};
    for (int i = 0; i < 3; ++i)
        putFloatLE(bytes + 4 * i, static_cast<float>(v[i] * fileUnitsPerRadS));
    return writeFileAtomic(path, bytes, sizeof(bytes));
}

} // namespace stsensors
