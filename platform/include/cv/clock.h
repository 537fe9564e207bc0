// Sleeps and clock readings for the long waits of the system (power sequencing, retries,
// pauses between transfers). Tests may switch the process to a virtual clock: a sleep then
// advances the clock and returns at once. A program started with CV_VIRTUAL_CLOCK=1 in its
// environment runs on the virtual clock from the start (read once per process).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void cv_sleep_us(uint64_t us);
void cv_sleep_ms(uint64_t ms);
// Monotonic time in nanoseconds; virtual time while the virtual clock is on.
uint64_t cv_clock_now_ns(void);

// Test control: switch the virtual clock on (non-zero) or off.
void cv_clock_set_virtual(int on);

#ifdef __cplusplus
}
#endif
