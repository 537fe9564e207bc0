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

// Waits up to `timeout_ms` until `fd` can be read without blocking (data, end of stream or an
// error): 1 when it can, 0 when the time passed, -1 with errno set on failure. On the virtual
// clock it does not wait: when nothing is ready, the clock advances by the time-out.
int cv_wait_readable(int fd, uint64_t timeout_ms);
// The same until `fd` can be written without blocking (room, or an error).
int cv_wait_writable(int fd, uint64_t timeout_ms);

// Test control: switch the virtual clock on (non-zero) or off.
void cv_clock_set_virtual(int on);

#ifdef __cplusplus
}
#endif
