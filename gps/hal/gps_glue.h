/*
 * The device's glue inside the GPS driver module: the start gate of the driver's init, and the
 * receiver power switching its state machine calls. Paths are device paths, opened under the
 * device root.
 */
#ifndef GPS_HAL_GPS_GLUE_H
#define GPS_HAL_GPS_GLUE_H

#include "cv/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the unit has a u-blox receiver (GPS type 3), else 0: the driver's init then answers 0
 * at once and starts nothing. */
CV_EXPORT int gps_start_gate(void);
/* Writes all of `text` to the node in one write: 0, or -1 (logged) when the node cannot be
 * opened or written; -1 without a text. */
CV_EXPORT int gps_sysfs_write(const char* path, const char* text);
/* Power hint 4 with "2" (on) or "0": 0, or -1 when the power module cannot be loaded (logged,
 * tried again at the next call). */
CV_EXPORT int gps_system_boost(int on);

/* Imported from the driver that hosts the glue: its levelled log. */
void gps_driver_log(int level, const char* text);

#ifdef __cplusplus
}

/* The receiver power operations of the driver's state machine. */
class CV_EXPORT CUbxGpsState {
  public:
    /* Receiver, antenna amplifier and CPU boost on; true. */
    static bool powerOn();
    /* All off; the boost's result. */
    static int powerOff();
};
#endif

#endif /* GPS_HAL_GPS_GLUE_H */
