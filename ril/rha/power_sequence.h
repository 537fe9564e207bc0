// The modem power state as the radio layer sees it: the status property and the command
// device.
#pragma once

namespace rha {

// Sets "ril.rha.status"; a failure is traced at level 4.
void setModemStatus(const char* value);

// True when the configured command device exists under the device root; a missing or empty
// configuration entry means it does not.
bool commandDeviceExists();

} // namespace rha
