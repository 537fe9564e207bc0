/* Power module: CPU performance hints. */
#ifndef HARDWARE_POWER_H
#define HARDWARE_POWER_H

#include <hardware/hardware.h>

#ifdef __cplusplus
extern "C" {
#endif

#define POWER_HARDWARE_MODULE_ID "power"
#define POWER_MODULE_API_VERSION_0_2 HARDWARE_MODULE_API_VERSION(0, 2)

typedef enum {
    POWER_HINT_INTERACTION = 0x00000002,  /* user interaction: a short CPU boost pulse */
    POWER_HINT_VIDEO_DECODE = 0x00000004, /* used on this board as the system boost level */
} power_hint_t;

typedef struct power_module {
    struct hw_module_t common;
    /* Sets up the CPU governor; may be called more than once. */
    void (*init)(struct power_module* module);
    /* Display on (non-zero) or off. */
    void (*setInteractive)(struct power_module* module, int on);
    /* `data` depends on the hint; for POWER_HINT_VIDEO_DECODE a text "0", "1" or "2". */
    void (*powerHint)(struct power_module* module, power_hint_t hint, void* data);
} power_module_t;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(offsetof(power_module_t, init) == CV_LAYOUT(128, 248), "power_module_t layout");
static_assert(offsetof(power_module_t, powerHint) == CV_LAYOUT(136, 264), "power_module_t layout");
static_assert(sizeof(power_module_t) == CV_LAYOUT(140, 272), "power_module_t layout");
#endif

#endif /* HARDWARE_POWER_H */
