// cvhwprops: publishes the unit's factory hardware types as properties with readable names.
#pragma once

namespace tools {

// The readable name that `property` (cv.hw.wifi, cv.hw.gps, cv.hw.gsm, cv.hw.reader,
// cv.hw.modelID) gets for the raw code `code`; null for another property.
const char* hwTypeName(const char* property, int code);

// cv.hw.productno, cv.hw.wifi, cv.hw.gps, cv.hw.gsm, cv.hw.reader, cv.hw.modelID, in order.
void publishHardwareProperties();

} // namespace tools
