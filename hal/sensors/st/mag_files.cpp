/*
 * Converts the magnetometer calibration's files: it parses the soft-iron matrix text and packs or
 * unpacks the fixed-size state record. encodeMagState and decodeMagState share the same offset
 * constants, so the writer and reader stay in step. decodeMagState checks size, magic, version and
 * CRC before reading any field, then range-checks the fields, so a record is accepted whole or not
 * at all. crc32 seals the record on write and verifies it on read.
 */
#include "mag_files.h"

#include <cctype>
#include <cstdlib>

#include "le_bytes.h"

namespace stsensors {

namespace {

constexpr uint8_t kMagic[4] = {'S', 'T', 'M', 'C'};
constexpr uint16_t kVersion = 1;
// The offsets follow the header's table. The points start at 28, and 28 + 13 * 12 = 184 is where
// the CRC begins.
constexpr size_t kOffsetVersion = 4, kOffsetCount = 6, kOffsetBias = 8, kOffsetRadius = 20,
                 kOffsetAccuracy = 24, kOffsetPoints = 28, kOffsetCrc = 184;
static_assert(kOffsetPoints + kMagMaxPoints * 12 == kOffsetCrc, "points fill the record");
static_assert(kOffsetCrc + 4 == kMagStateFileSize, "CRC ends the record");
// The matrix determinant's magnitude must exceed this value for the parsed matrix to be kept.
constexpr double kSingular = 1e-6;

void putVec(uint8_t* p, const Vec3& v) {
    putFloatLE(p, static_cast<float>(v.x));
    putFloatLE(p + 4, static_cast<float>(v.y));
    putFloatLE(p + 8, static_cast<float>(v.z));
}

Vec3 getVec(const uint8_t* p) {
    return {getFloatLE(p), getFloatLE(p + 4), getFloatLE(p + 8)};
}

} // namespace

Matrix3 parseSoftIronMatrix(const std::string& text) {
    Matrix3 matrix;
    const char* p = text.c_str();
    for (int i = 0; i < 9; ++i) {
        while (std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '\0') break; // the text ends: the entries not reached stay the identity's
        char* end;
        const double v = std::strtod(p, &end);
        // One bad token discards everything parsed so far. For example, "1 0 x" gives the
        // identity, and so does an inf or nan entry.
        if (end == p || !std::isfinite(v)) return Matrix3{};
        matrix.m[i / 3][i % 3] = v;
        p = end;
    }
    // The negated comparison also sends a NaN determinant to the identity.
    if (!(std::fabs(matrix.determinant()) > kSingular)) return Matrix3{};
    return matrix;
}

std::array<uint8_t, kMagStateFileSize> encodeMagState(const MagState& state) {
    // The array is zero-initialised, so point rows past pointCount stay zero, as the layout
    // requires.
    std::array<uint8_t, kMagStateFileSize> bytes{};
    uint8_t* p = bytes.data();
    std::copy(kMagic, kMagic + 4, p);
    putU16LE(p + kOffsetVersion, kVersion);
    putU16LE(p + kOffsetCount, static_cast<uint16_t>(state.pointCount));
    putVec(p + kOffsetBias, state.bias);
    putFloatLE(p + kOffsetRadius, static_cast<float>(state.radius));
    putU32LE(p + kOffsetAccuracy, static_cast<uint32_t>(state.accuracy));
    for (int i = 0; i < state.pointCount; ++i)
        putVec(p + kOffsetPoints + 12 * i, state.points[i]);
    // The CRC over bytes 0 to 183 is written last, after every field is in place.
    putU32LE(p + kOffsetCrc, crc32(p, kOffsetCrc));
    return bytes;
}

bool decodeMagState(const std::string& data, MagState* out) {
    // Only an exact 188-byte input is accepted.
    if (data.size() != kMagStateFileSize) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    if (!std::equal(kMagic, kMagic + 4, p) || getU16LE(p + kOffsetVersion) != kVersion ||
        getU32LE(p + kOffsetCrc) != crc32(p, kOffsetCrc)) {
        return false;
    }
    MagState state;
    state.pointCount = getU16LE(p + kOffsetCount);
    state.bias = getVec(p + kOffsetBias);
    state.radius = getFloatLE(p + kOffsetRadius);
    // Reading through int32_t turns large unsigned values negative, and the check below then
    // rejects them.
    state.accuracy = static_cast<int32_t>(getU32LE(p + kOffsetAccuracy));
    if (state.pointCount > kMagMaxPoints || state.accuracy < 0 || state.accuracy > 3 ||
        !state.bias.isFinite() || !std::isfinite(state.radius) || state.radius < 0) {
        return false;
    }
    for (int i = 0; i < state.pointCount; ++i) {
        state.points[i] = getVec(p + kOffsetPoints + 12 * i);
        if (!state.points[i].isFinite()) return false;
    }
    *out = state;
    return true;
}

// Processes one bit per pass, shifting right. 0u - (crc & 1u) is all ones when the low bit is set
// and zero otherwise, so the polynomial is applied without a branch. The register starts at all
// ones and is inverted at the end.
uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace stsensors
