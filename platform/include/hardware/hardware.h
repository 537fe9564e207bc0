/*
 * Hardware modules: shared libraries named <id>.<variant>.so that export their module record
 * as the symbol HMI. hw_get_module() finds, loads and checks them by module id.
 */
#ifndef HARDWARE_HARDWARE_H
#define HARDWARE_HARDWARE_H

#include <stdint.h>

#include "cv/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MAKE_TAG_CONSTANT(a, b, c, d) \
    (((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d))
#define HARDWARE_MODULE_TAG MAKE_TAG_CONSTANT('H', 'W', 'M', 'T') /* 0x48574D54 */
#define HARDWARE_DEVICE_TAG MAKE_TAG_CONSTANT('H', 'W', 'D', 'T') /* 0x48574454 */

/* Versions are 16 bits: major in the high byte, minor in the low byte. */
#define HARDWARE_MAKE_API_VERSION(maj, min) ((((maj)&0xff) << 8) | ((min)&0xff))
#define HARDWARE_MODULE_API_VERSION(maj, min) HARDWARE_MAKE_API_VERSION(maj, min)
#define HARDWARE_DEVICE_API_VERSION(maj, min) HARDWARE_MAKE_API_VERSION(maj, min)
#define HARDWARE_HAL_API_VERSION HARDWARE_MAKE_API_VERSION(1, 0)

/* Name of the module record every module exports. */
#define HAL_MODULE_INFO_SYM HMI
#define HAL_MODULE_INFO_SYM_AS_STR "HMI"

struct hw_module_t;
struct hw_module_methods_t;
struct hw_device_t;

typedef struct hw_module_t {
    uint32_t tag; /* HARDWARE_MODULE_TAG */
    uint16_t module_api_version;
    uint16_t hal_api_version;
    const char* id;
    const char* name;
    const char* author;
    struct hw_module_methods_t* methods;
    void* dso; /* set by hw_get_module: the handle of the loaded library */
    uintptr_t reserved[32 - 7];
} hw_module_t;

typedef struct hw_module_methods_t {
    /* Opens the device `id` of the module; answers 0 or a negative errno. */
    int (*open)(const struct hw_module_t* module, const char* id, struct hw_device_t** device);
} hw_module_methods_t;

typedef struct hw_device_t {
    uint32_t tag; /* HARDWARE_DEVICE_TAG */
    uint32_t version;
    struct hw_module_t* module;
    uintptr_t reserved[12];
    /* Releases the device; answers 0 or a negative errno. */
    int (*close)(struct hw_device_t* device);
} hw_device_t;

/*
 * Loads the module `id` and hands out its record. The library <id>.<variant>.so is looked for
 * in /system/lib/hw, then /vendor/lib/hw (under the device root), for the variants named by the
 * properties ro.hardware, ro.product.board, ro.board.platform and ro.arch, in that order, and
 * last "default". Answers 0, -ENOENT when no library exists, or -EINVAL when the library does
 * not load, has no record or its record carries another id.
 */
CV_EXPORT int hw_get_module(const char* id, const struct hw_module_t** module);

#ifdef __cplusplus
}

#include <stddef.h>

#include "cv/layout.h"
static_assert(offsetof(hw_module_t, module_api_version) == 4, "hw_module_t layout");
static_assert(offsetof(hw_module_t, id) == 8, "hw_module_t layout");
static_assert(offsetof(hw_module_t, methods) == CV_LAYOUT(20, 32), "hw_module_t layout");
static_assert(offsetof(hw_module_t, dso) == CV_LAYOUT(24, 40), "hw_module_t layout");
static_assert(sizeof(hw_module_t) == CV_LAYOUT(128, 248), "hw_module_t layout");
static_assert(offsetof(hw_device_t, module) == 8, "hw_device_t layout");
static_assert(offsetof(hw_device_t, close) == CV_LAYOUT(60, 112), "hw_device_t layout");
static_assert(sizeof(hw_device_t) == CV_LAYOUT(64, 120), "hw_device_t layout");
#endif

#endif /* HARDWARE_HARDWARE_H */
