// Internal access to the channel table.
#pragma once

namespace wlan {

// Channel number of channelDB entry `index` (0..37, as DBSearchFreq answers).
int channelAt(int index);

} // namespace wlan
