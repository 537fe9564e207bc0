// Modem power state and shutdown request, as the radio daemon's power code expects them.
#pragma once

#include <sys/types.h>

namespace services {

// Signal that makes the radio daemon power the modem off (SIGCONT).
constexpr int kModemShutdownSignal = 18;

// True while the radio layer reports the modem powered ("ril.rha.status" is "1").
bool isModemOn();

// The radio daemon: the first process of the device's /proc listing whose command name (up
// to its first blank) contains "rild" and whose real and effective user are root or radio.
// -1 when there is none.
pid_t findRadioDaemon();

// Sends kModemShutdownSignal to the radio daemon, if one runs, through `sendSignal` (kill()
// on the device).
void shutdownModem(int (*sendSignal)(pid_t, int));

} // namespace services
