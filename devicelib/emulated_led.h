/*
 * Emulated LED blink engine: software blinking for lights that can only be switched on and
 * off. Two independent instances: the vega one drives the glow-mark light (LED index 0), the
 * lyra one the four LEDs 0 to 3 of that board (LED 2 has no light).
 *
 * Results: 0, -19 (bad LED index, or an on/off time below 20 ms), -22 (count 0 or below -1),
 * -16 (a timed blink that would end before the pending one), -1 (a node could not be written),
 * or a positive error number when a blink thread cannot be started.
 */
#ifndef DEVICELIB_EMULATED_LED_H
#define DEVICELIB_EMULATED_LED_H

#include <pthread.h>

#include "cv/export.h"
#include "device.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Count -1 blinks until the LED is set; colour is ARGB, only zero or non-zero matters. */
CV_EXPORT int native_emulated_blink_led(int id, int count, int on_ms, int off_ms, int colour);
CV_EXPORT int native_emulated_set_led(int id, int colour);
CV_EXPORT int native_emulated_blink_led_lyra(int id, int count, int on_ms, int off_ms, int colour);
CV_EXPORT int native_emulated_set_led_lyra(int id, int colour);

/* Base of the LED node paths. */
CV_EXPORT extern const char* LED_PATH;
CV_EXPORT extern const char* LED_PATH_LYRA;

/* The blink lock and the per-LED arrays of each instance, created on its first request and
 * kept for the life of the process. A blink thread handle of 0 means no thread. */
CV_EXPORT extern pthread_mutex_t blinking_lock;
CV_EXPORT extern pthread_t* blink_threads;
CV_EXPORT extern int* active_blinking_leds;
CV_EXPORT extern pthread_cond_t* blinking_led_cond;
CV_EXPORT extern pthread_mutex_t blinking_lock_lyra;
CV_EXPORT extern pthread_t* blink_threads_lyra;
CV_EXPORT extern int* active_blinking_leds_lyra;
CV_EXPORT extern pthread_cond_t* blinking_led_cond_lyra;

#ifdef __cplusplus
}
#endif

#endif /* DEVICELIB_EMULATED_LED_H */
