/* GPS module: the Android GPS interface, with only the members this tree uses (the interface's
 * first members, in the platform's order; callbacks are handed through untouched). */
#ifndef HARDWARE_GPS_H
#define HARDWARE_GPS_H

#include <stddef.h>

#include <hardware/hardware.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GPS_HARDWARE_MODULE_ID "gps"

/* The framework's callbacks; only their size is read here. */
typedef struct {
    size_t size;
} GpsCallbacks;

typedef struct {
    size_t size; /* sizeof(GpsInterface) */
    /* Opens the interface: 0 on success. */
    int (*init)(GpsCallbacks* callbacks);
    int (*start)(void);
    int (*stop)(void);
    void (*cleanup)(void);
} GpsInterface;

struct gps_device_t {
    struct hw_device_t common;
    const GpsInterface* (*get_gps_interface)(struct gps_device_t* dev);
};

#ifdef __cplusplus
}

static_assert(offsetof(GpsInterface, init) == CV_LAYOUT(4, 8), "GpsInterface layout");
static_assert(offsetof(GpsInterface, cleanup) == CV_LAYOUT(16, 32), "GpsInterface layout");
static_assert(offsetof(gps_device_t, get_gps_interface) == CV_LAYOUT(64, 120),
              "gps_device_t layout");
#endif

#endif /* HARDWARE_GPS_H */
