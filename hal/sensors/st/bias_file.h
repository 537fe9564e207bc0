// The 12-byte gyroscope bias files: three little-endian single-precision floats, the bias
// about X, Y and Z in the file's unit.
#pragma once

#include <string>

#include "vec3.h"

namespace stsensors {

// Largest gyroscope offset taken as real, per axis: the typical zero-rate level of the
// gyroscope, 10 degrees per second. A steadier, faster rate is taken as a slow turn.
constexpr double kMaxPlausibleBiasRadS = 10.0 * M_PI / 180.0;

// File units per rad/s.
constexpr double kRadPerSec = 1.0;
constexpr double kDegPerSec = 180.0 / M_PI;

// The bias in rad/s; zeros when the file is missing, shorter than 12 bytes, or holds a value
// that is not finite or not plausible.
Vec3 loadBiasFile(const std::string& path, double fileUnitsPerRadS);

// Writes the bias (rad/s) whole. 0 or a negative errno.
int saveBiasFile(const std::string& path, const Vec3& biasRadS, double fileUnitsPerRadS);

} // namespace stsensors
