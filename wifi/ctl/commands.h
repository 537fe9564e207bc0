// The command table of the standard and driver-private read requests.
#pragma once

#include "request.h"

namespace wlan {

enum class Command { kWiphyDump, kStation, kRegulatory, kVersion, kOperFreq, kTxPower, kCount };

const Nl80211Command& command(Command which);

} // namespace wlan
