// The software version record the build stamps into the boot-chain partitions.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace tools {

// 8 bytes, little-endian: major, minor, patch (16 bits), year (16 bits), month, day.
constexpr size_t kVersionRecordSize = 8;

struct SwVersion {
    uint8_t major;
    uint8_t minor;
    uint16_t patch;
    uint16_t year;
    uint8_t month;
    uint8_t day;
};

// Reads one record from `len` bytes; false when fewer than 8.
bool parseVersionRecord(const uint8_t* bytes, size_t len, SwVersion* version);

// "major.minor.patch.yyyymmdd", minor and date fields zero-padded (e.g. 1.02.3.20150615).
std::string versionText(const SwVersion& version);

} // namespace tools
