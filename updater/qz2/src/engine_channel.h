// The updater's engine channel: one message per call on /dev/zevo_vaz, or on /dev/quarzo when
// that node does not open (decided for every message). Silent; false on failure.
#pragma once

#include <stdint.h>

namespace qz2_channel {

bool WriteCmd(const uint8_t* data, uint16_t length);
bool ReadCmd(uint8_t* data, uint16_t length);

} // namespace qz2_channel
