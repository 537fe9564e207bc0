// The checks a parameter record passes before it is sent.
#pragma once

#include "driver_params.h"

namespace wlan {

// 0, or -4000 (each step's status logged).
int checkLoggingParams(const logging_params_t& record);

// 0, -4000 or -4001 (each step's status logged). Parses the channel text into `channels` and
// `channel_count`, cutting the text in place at the commas.
int checkRoamingParams(roaming_params_t& record);

} // namespace wlan
