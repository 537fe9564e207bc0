/* Lights module: backlights and indicator lights, one device per light name. */
#ifndef HARDWARE_LIGHTS_H
#define HARDWARE_LIGHTS_H

#include <hardware/hardware.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The id handed to hw_get_module to load the lights library, whose devices are then opened by the
   light names below. */
#define LIGHTS_HARDWARE_MODULE_ID "lights"

#define LIGHT_ID_BACKLIGHT "backlight"
#define LIGHT_ID_KEYBOARD "keyboard"
#define LIGHT_ID_BUTTONS "buttons"
#define LIGHT_ID_NOTIFICATIONS "notifications"
#define LIGHT_ID_ATTENTION "attention"

/* flashMode */
#define LIGHT_FLASH_NONE 0
#define LIGHT_FLASH_TIMED 1

/* Five 4-byte ints with no padding, which the static_assert below pins at 20 bytes. */
struct light_state_t {
    unsigned int color; /* 0xAARRGGBB */
    int flashMode;
    int flashOnMS;
    int flashOffMS;
    int brightnessMode;
};

/* set_light sits straight after common, so the hw_device_t a module's open hands out is the start
   of this struct. */
struct light_device_t {
    struct hw_device_t common;
    /* Answers 0 or a negative errno. */
    int (*set_light)(struct light_device_t* dev, const struct light_state_t* state);
};

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(light_state_t) == 20, "light_state_t layout");
static_assert(offsetof(light_device_t, set_light) == CV_LAYOUT(64, 120), "light_device_t layout");
/* One function pointer past the 64- or 120-byte hw_device_t: 64 + 4 = 68, 120 + 8 = 128. */
static_assert(sizeof(light_device_t) == CV_LAYOUT(68, 128), "light_device_t layout");
#endif

#endif /* HARDWARE_LIGHTS_H */
