// Files of the magnetometer calibration.
//
// STMagCalibration_SIMatrix.dat: text, three lines of three numbers, the rows of the soft-iron
// matrix (X row first). Reading stops at the end of the text; what it did not reach keeps the
// identity's values.
//
// STMagCalibration.dat: 188 bytes, little-endian:
//   0  char[4]  magic "STMC"
//   4  uint16   version (1)
//   6  uint16   samples held, 0 to 13
//   8  float[3] hard-iron offset, uT
//  20  float    radius of the fitted sphere, uT
//  24  int32    accuracy, 0 to 3
//  28  float[13][3] samples held, oldest first; unused rows zero
// 184  uint32   CRC-32 (IEEE 802.3, as zlib's crc32) of bytes 0 to 183
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "mag_calibrator.h"

namespace stsensors {

constexpr size_t kMagStateFileSize = 188;

// The matrix in `text`, row by row up to the end of the text; the identity when the text holds
// anything but numbers or the matrix is not finite or singular.
Matrix3 parseSoftIronMatrix(const std::string& text);

std::array<uint8_t, kMagStateFileSize> encodeMagState(const MagState& state);
// False, leaving `out` untouched, unless `data` is a sound state file.
bool decodeMagState(const std::string& data, MagState* out);

uint32_t crc32(const uint8_t* data, size_t size);

} // namespace stsensors
