// Event objects with Win32 semantics: manual-reset events stay signalled until reset,
// auto-reset events release one wait and clear themselves. Timed waits run on
// CLOCK_MONOTONIC, so a change of the wall clock neither cuts nor stretches them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct cv_event cv_event;

// Time-out that never ends.
#define CV_EVENT_INFINITE UINT32_MAX

// A new event, or null when it cannot be made.
cv_event* cv_event_create(int manual_reset, int initially_set);
// Destroys the event; nobody may wait on it any more.
void cv_event_destroy(cv_event* event);
// 0, or -EINVAL for null.
int cv_event_set(cv_event* event);
int cv_event_reset(cv_event* event);

// 0 once the event is signalled (an auto-reset event is cleared again), -ETIMEDOUT when
// `timeout_ms` passes first, -EINVAL for null.
int cv_event_wait(cv_event* event, uint32_t timeout_ms);
// Waits for any (`wait_all` 0) or all of `count` events. 0 when the wait is satisfied; with
// any, `index` (may be null) receives the first signalled event's position. With all, the
// events are taken together once all are signalled. -ETIMEDOUT, or -EINVAL for a null array,
// a null event or a count of 0.
int cv_event_wait_multiple(cv_event* const* events, size_t count, int wait_all, uint32_t timeout_ms,
                           size_t* index);

#ifdef __cplusplus
}
#endif
