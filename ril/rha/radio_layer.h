/*
 * What the modem power adaptation takes from the radio layer that hosts it, bound by name when
 * the layer's library is loaded: its trace, its configuration and its clock.
 */
#ifndef RIL_RHA_RADIO_LAYER_H
#define RIL_RHA_RADIO_LAYER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Trace levels used here. */
#define RIL_TRACE_ERROR 1u
#define RIL_TRACE_INFO 4u
#define RIL_TRACE_FW_DOWNLOAD 256u

/* Configuration entries. */
#define RIL_CONFIG_COMMAND_PORT 19           /* text: the AT command device */
#define RIL_CONFIG_POWER_UP_POLLING 52       /* seconds between checks for the command device */
#define RIL_CONFIG_CONFIGURE_SDPORT_DELAY 61 /* ms; twice this limits the wait for it */

void RILTrace(unsigned level, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* getConfigurationStr(int id);
int getConfigurationInt(int id);
/* Milliseconds of a monotonic clock. */
uint64_t GetTickCount(void);
/* Sleeps `ms` milliseconds, resuming after interruptions. */
void msleep(unsigned ms);

#ifdef __cplusplus
}
#endif

#endif /* RIL_RHA_RADIO_LAYER_H */
