// usbresetter: resets the first device of USB bus 002 each time a watched file has input.
#pragma once

namespace tools {

// Resets the first entry of the bus directory other than the root hub 001; a directory that
// does not list, or a node that does not open, resets nothing.
void resetFirstUsbDevice();

// Waits for input on `path` (used as given) and resets after each event; a hang-up reopens
// the path. Answers 1 when the path does not open; else never returns.
int watchAndReset(const char* path);

// The whole program: one argument, the watched path; 1 without it.
int runUsbResetter(int argc, const char* const* argv);

} // namespace tools
