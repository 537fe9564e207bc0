/*
 * Sensors hardware modules, device API 1.1: the module record with its sensor list, the poll
 * device, and the event records the poll device hands out.
 */
#ifndef HARDWARE_SENSORS_H
#define HARDWARE_SENSORS_H

#include <stdint.h>

#include "hardware/hardware.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SENSORS_HARDWARE_MODULE_ID "sensors"
#define SENSORS_HARDWARE_POLL "poll"

/* Device versions carry a header version in their low 16 bits. */
#define SENSORS_HEADER_VERSION 1
#define SENSORS_DEVICE_API_VERSION_1_1 \
    ((uint32_t)((1 << 24) | (1 << 16) | SENSORS_HEADER_VERSION)) /* 0x01010001 */

#define SENSOR_TYPE_META_DATA 0
#define SENSOR_TYPE_ACCELEROMETER 1
#define SENSOR_TYPE_MAGNETIC_FIELD 2
#define SENSOR_TYPE_ORIENTATION 3
#define SENSOR_TYPE_GYROSCOPE 4
#define SENSOR_TYPE_LIGHT 5
#define SENSOR_TYPE_PRESSURE 6
#define SENSOR_TYPE_TEMPERATURE 7
#define SENSOR_TYPE_PROXIMITY 8
#define SENSOR_TYPE_GRAVITY 9
#define SENSOR_TYPE_LINEAR_ACCELERATION 10
#define SENSOR_TYPE_ROTATION_VECTOR 11
#define SENSOR_TYPE_RELATIVE_HUMIDITY 12
#define SENSOR_TYPE_AMBIENT_TEMPERATURE 13
#define SENSOR_TYPE_MAGNETIC_FIELD_UNCALIBRATED 14
#define SENSOR_TYPE_GAME_ROTATION_VECTOR 15
#define SENSOR_TYPE_GYROSCOPE_UNCALIBRATED 16
#define SENSOR_TYPE_SIGNIFICANT_MOTION 17
#define SENSOR_TYPE_STEP_DETECTOR 18
#define SENSOR_TYPE_STEP_COUNTER 19

#define SENSOR_STATUS_UNRELIABLE 0
#define SENSOR_STATUS_ACCURACY_LOW 1
#define SENSOR_STATUS_ACCURACY_MEDIUM 2
#define SENSOR_STATUS_ACCURACY_HIGH 3

#define META_DATA_VERSION 2
#define META_DATA_FLUSH_COMPLETE 1

#define GRAVITY_EARTH (9.80665f)

/* A three-axis value and its accuracy. */
typedef struct {
    union {
        float v[3];
        struct {
            float x;
            float y;
            float z;
        };
        struct {
            float azimuth;
            float pitch;
            float roll;
        };
    };
    int8_t status;
    uint8_t reserved[3];
} sensors_vec_t;

/* A raw three-axis value with the bias that calibration would remove. */
typedef struct {
    union {
        float uncalib[3];
        struct {
            float x_uncalib;
            float y_uncalib;
            float z_uncalib;
        };
    };
    union {
        float bias[3];
        struct {
            float x_bias;
            float y_bias;
            float z_bias;
        };
    };
} uncalibrated_event_t;

typedef struct meta_data_event {
    int32_t what;   /* META_DATA_FLUSH_COMPLETE */
    int32_t sensor; /* handle of the flushed sensor */
} meta_data_event_t;

/* One sensor event; version is sizeof(sensors_event_t), or META_DATA_VERSION for meta data. */
typedef struct sensors_event_t {
    int32_t version;
    int32_t sensor; /* handle */
    int32_t type;
    int32_t reserved0;
    int64_t timestamp; /* nanoseconds */
    union {
        union {
            float data[16];
            sensors_vec_t acceleration; /* m/s^2 */
            sensors_vec_t magnetic;     /* uT */
            sensors_vec_t orientation;  /* degrees */
            sensors_vec_t gyro;         /* rad/s */
            float temperature;          /* degrees Celsius */
            float distance;             /* cm */
            float light;                /* lux */
            float pressure;             /* hPa */
            float relative_humidity;    /* percent */
            uncalibrated_event_t uncalibrated_gyro;
            uncalibrated_event_t uncalibrated_magnetic;
            meta_data_event_t meta_data;
        };
        union {
            uint64_t data[8];
            uint64_t step_counter;
        } u64;
    };
    uint32_t reserved1[4];
} sensors_event_t;

typedef sensors_event_t sensors_meta_data_event_t;

/* One row of a module's sensor list. */
struct sensor_t {
    const char* name;
    const char* vendor;
    int version;
    int handle;
    int type;
    float maxRange;
    float resolution;
    float power;      /* mA */
    int32_t minDelay; /* microseconds; 0 for sensors that report on change */
    uint32_t fifoReservedEventCount;
    uint32_t fifoMaxEventCount;
    void* reserved[6];
};

struct sensors_module_t {
    struct hw_module_t common;
    /* Hands out the module's sensor list; answers its length. */
    int (*get_sensors_list)(struct sensors_module_t* module, struct sensor_t const** list);
};

struct sensors_poll_device_t {
    struct hw_device_t common;
    int (*activate)(struct sensors_poll_device_t* dev, int handle, int enabled);
    int (*setDelay)(struct sensors_poll_device_t* dev, int handle, int64_t period_ns);
    /* Waits for events; answers the number written into data (at most count). */
    int (*poll)(struct sensors_poll_device_t* dev, sensors_event_t* data, int count);
};

typedef struct sensors_poll_device_1 {
    union {
        struct sensors_poll_device_t v0;
        struct {
            struct hw_device_t common;
            int (*activate)(struct sensors_poll_device_t* dev, int handle, int enabled);
            int (*setDelay)(struct sensors_poll_device_t* dev, int handle, int64_t period_ns);
            int (*poll)(struct sensors_poll_device_t* dev, sensors_event_t* data, int count);
        };
    };
    int (*batch)(struct sensors_poll_device_1* dev, int handle, int flags, int64_t period_ns,
                 int64_t timeout);
    /* Queues a META_DATA_FLUSH_COMPLETE event for the handle. */
    int (*flush)(struct sensors_poll_device_1* dev, int handle);
    void (*reserved_procs[8])(void);
} sensors_poll_device_1_t;

#ifdef __cplusplus
}

#include <stddef.h>
static_assert(sizeof(sensors_vec_t) == 16, "sensors_vec_t layout");
static_assert(sizeof(uncalibrated_event_t) == 24, "uncalibrated_event_t layout");
static_assert(offsetof(sensors_event_t, timestamp) == 16, "sensors_event_t layout");
static_assert(offsetof(sensors_event_t, data) == 24, "sensors_event_t layout");
static_assert(offsetof(sensors_event_t, u64.step_counter) == 24, "sensors_event_t layout");
static_assert(offsetof(sensors_event_t, reserved1) == 88, "sensors_event_t layout");
static_assert(sizeof(sensors_event_t) == 104, "sensors_event_t layout");
static_assert(offsetof(sensor_t, maxRange) == 2 * sizeof(void*) + 12, "sensor_t layout");
static_assert(offsetof(sensor_t, fifoMaxEventCount) == 2 * sizeof(void*) + 32, "sensor_t layout");
#if UINTPTR_MAX == 0xffffffffu
static_assert(sizeof(sensor_t) == 68, "sensor_t layout on the 32-bit target");
static_assert(sizeof(sensors_poll_device_1_t) == 64 + 3 * 4 + 2 * 4 + 8 * 4,
              "sensors_poll_device_1 layout on the 32-bit target");
#else
static_assert(sizeof(sensor_t) == 104, "sensor_t layout on a 64-bit host");
#endif
static_assert(offsetof(sensors_poll_device_1_t, batch) == sizeof(hw_device_t) + 3 * sizeof(void*),
              "sensors_poll_device_1 layout");
static_assert(sizeof(sensors_poll_device_1_t) == sizeof(hw_device_t) + 13 * sizeof(void*),
              "sensors_poll_device_1 layout");
static_assert(offsetof(sensors_module_t, get_sensors_list) == sizeof(hw_module_t),
              "sensors_module_t layout");
#endif

#endif /* HARDWARE_SENSORS_H */
