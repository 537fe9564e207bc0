/*
 * libimagerport2: the camera-based imager engine as one versioned function table.
 *
 * The bridge opens "libimagerport2.so" by name, looks up getscanengine and asks for table
 * version 4. Every operation answers 1 for success and 0 for failure.
 */
#ifndef SCAN_ENGINE_DEVICE_H
#define SCAN_ENGINE_DEVICE_H

#include <stdint.h>
#include "cv/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Read by init only; owned by the caller. */
typedef struct SE_init_Parameters {
    const char* name; /* client package name; NULL means "android" */
    int32_t width;    /* frame width in pixels */
    int32_t height;   /* frame height in pixels */
} SE_init_Parameters;

/* Property ids. */
#define SE_PROPERTY_ENGINE_MODEL 1
#define SE_PROPERTY_ENGINE_SERIAL_PORT 2

typedef struct SE_Property {
    int32_t id;
    int32_t reserved; /* neither read nor written */
    int32_t length;   /* string length of value plus one */
    /* Static storage of the library, overwritten by the next query of the same id. */
    const char* value;
} SE_Property;

/* Called once per delivered frame. */
typedef void (*FrameAcquiredSimpleCallback)(void);

typedef struct scan_engine_device {
    int32_t version; /* the version asked for by the call that created the table */
    int (*init)(const SE_init_Parameters* params);
    int (*deinit)(void);
    int (*start)(void);
    int (*stop)(void);
    int (*register_callback)(FrameAcquiredSimpleCallback callback);
    int (*memory_map)(void** buffer, int* index);
    int (*acquire_frame)(int index);
    int (*write_command)(unsigned char address, unsigned char* data, unsigned long length);
    int (*read_command)(unsigned char address, unsigned char* data, unsigned long length);
    int (*set_enable)(int enable);
    int (*setProperty)(SE_Property* property);
    int (*getProperty)(SE_Property* property);
    int (*setHwControl)(int control, int value);
    int (*getHwControl)(int control, int* value);
} scan_engine_device;

/* The process's one table for `version` 1 to 4, or NULL (unsupported version, or a reader
 * type without a camera engine). */
CV_EXPORT scan_engine_device* getscanengine(int version);

#ifdef __cplusplus
}
#endif

#endif /* SCAN_ENGINE_DEVICE_H */
