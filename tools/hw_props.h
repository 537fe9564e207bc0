// cvhwprops: publishes the unit's factory hardware types as properties with readable names.
#pragma once

#include <stddef.h>

namespace tools {

struct HwTypeName {
    int code;
    const char* name;
};

// The name of `code` in `table`, else `unknown`.
const char* hwTypeName(const HwTypeName* table, size_t count, const char* unknown, int code);

// cv.hw.productno, cv.hw.wifi, cv.hw.gps, cv.hw.gsm, cv.hw.reader, cv.hw.modelID, in order.
void publishHardwareProperties();

} // namespace tools
