// Millisecond clock, time-out and sleep helpers and the control-node writers of the engine
// transports. Clock and sleep are the platform's (virtual in tests).
#pragma once

#include <stdint.h>

#include "cv/export.h"

extern "C" {

// Milliseconds of the monotonic clock.
CV_EXPORT uint64_t getTimeTicks();
// 1 when more than `timeout` milliseconds have passed since `start` (a getTimeTicks value).
CV_EXPORT int msTimeout(uint64_t start, uint64_t timeout);
CV_EXPORT void sleep_ms(unsigned ms);

// Writes the 4-byte record of `value` (its decimal text, then zero bytes) to the node at the
// device path `path`. 0, or -1 after a message on standard output when the node cannot be
// opened or written or the text needs more than 4 bytes.
CV_EXPORT int write_int(const char* path, int value);
// The same for a text, written without terminator; -1 for a null text.
CV_EXPORT int write_string(const char* path, const char* text);

} // extern "C"
