#include "version_record.h"

#include <stdio.h>

namespace tools {

bool parseVersionRecord(const uint8_t* bytes, size_t len, SwVersion* version) {
    if (len < kVersionRecordSize) return false;
    version->major = bytes[0];
    version->minor = bytes[1];
    version->patch = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    version->year = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
    version->month = bytes[6];
    version->day = bytes[7];
    return true;
}

std::string versionText(const SwVersion& v) {
    char text[128];
    // The fields are unsigned and at most 16 bits wide: they print as non-negative ints.
    snprintf(text, sizeof(text), "%d.%02d.%d.%04d%02d%02d%c", v.major, v.minor, v.patch, v.year,
             v.month, v.day, '\0');
    return text;
}

} // namespace tools
