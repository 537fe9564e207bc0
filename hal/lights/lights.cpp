// lights.vega: display and keyboard backlights through the LED class, the notification light
// through the device library's LED functions, and the attention light as a display wake-up.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <mutex>

#include <android-base/unique_fd.h>
#include <hardware/lights.h>
#include <log/log.h>

#include "cv/device_root.h"
#include "cv/export.h"
#include "device.h"

// The board's LED nodes, exported under these names.
#define LIGHTS_PATHS(P)                                            \
    P(LCD_FILE, "/sys/class/leds/lcd-backlight/brightness")        \
    P(KEYBOARD_FILE, "/sys/class/leds/lcd-backlight2/brightness")  \
    P(RED_LED_FILE, "/sys/class/leds/red/brightness")              \
    P(GREEN_LED_FILE, "/sys/class/leds/green/brightness")          \
    P(BLUE_LED_FILE, "/sys/class/leds/blue/brightness")            \
    P(RED_DELAY_ON_FILE, "/sys/class/leds/red/delay_on")           \
    P(RED_DELAY_OFF_FILE, "/sys/class/leds/red/delay_off")         \
    P(GREEN_DELAY_ON_FILE, "/sys/class/leds/green/delay_on")       \
    P(GREEN_DELAY_OFF_FILE, "/sys/class/leds/green/delay_off")     \
    P(BLUE_DELAY_ON_FILE, "/sys/class/leds/blue/delay_on")         \
    P(BLUE_DELAY_OFF_FILE, "/sys/class/leds/blue/delay_off")       \
    P(CHARGING_LED_FILE, "/sys/class/leds/battery-led/brightness") \
    P(RING_FILE, "/sys/devices/platform/hwactl/ring")

extern "C" {
// Each path constant is declared with C linkage and exported, so the test can find it in the
// shared object by its bare name; the same list then defines it, so declaration and definition
// cannot drift apart.
#define LIGHTS_DECLARE_PATH(name, path) CV_EXPORT extern const char* const name;
LIGHTS_PATHS(LIGHTS_DECLARE_PATH)
#undef LIGHTS_DECLARE_PATH

CV_EXPORT void init_globals(void);
}

#define LIGHTS_DEFINE_PATH(name, path) const char* const name = path;
LIGHTS_PATHS(LIGHTS_DEFINE_PATH)
#undef LIGHTS_DEFINE_PATH

namespace {

constexpr char kPowerState[] = "/sys/power/state";

std::mutex gLock; // serialises every backlight and notification-LED call
// Makes init_globals run exactly once, on the first open from any thread, before gKeyboardType is
// read.
pthread_once_t gGlobalsOnce = PTHREAD_ONCE_INIT;
int gKeyboardType;       // set by init_globals; 0: no keyboard backlight
bool gOpenFailureLogged; // guarded by gLock

// Not the device library's exported write_int: this one stays inside the module.
int writeIntLocked(const char* path, int value) {
    // The node is opened anew on each call and closed when fd leaves scope; TEMP_FAILURE_RETRY
    // repeats the open while it fails with EINTR.
    const android::base::unique_fd fd(
            TEMP_FAILURE_RETRY(open(cv::devicePath(path).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)));
    if (!fd.ok()) {
        // errno is saved before logging, which could change it.
        const int error = errno;
        // The flag is never cleared, so only the first failed open in the process is logged; later
        // failures, even on other paths, return their error silently.
        if (!gOpenFailureLogged) {
            ALOGE("write_int failed to open %s\n", path);
            gOpenFailureLogged = true;
        }
        return -error;
    }
    // Sixteen bytes hold any int with its sign, newline and terminator, at most 13 characters.
    char text[16];
    const int length = snprintf(text, sizeof(text), "%d\n", value);
    const ssize_t written = TEMP_FAILURE_RETRY(write(fd.get(), text, length));
    if (written < 0) return -errno;
    // A failing write answers its errno (ENOSPC for a node linked to /dev/full in the test); a
    // short write answers -EAGAIN.
    return written == length ? 0 : -EAGAIN;
}

// Luminance of the colour's red, green and blue bytes; alpha is ignored.
int brightness(const light_state_t* state) {
    // Worked example: 0x00FF0000 gives red 255, so (77 * 255) >> 8 = 19635 >> 8 = 76; the weights
    // sum to 256, so white gives 255.
    const unsigned int colour = state->color;
    const unsigned int red = (colour >> 16) & 0xff;
    const unsigned int green = (colour >> 8) & 0xff;
    const unsigned int blue = colour & 0xff;
    return static_cast<int>((77 * red + 150 * green + 29 * blue) >> 8);
}

// Every device of this kind writes the same node, so the device argument is not needed.
int setBacklight(light_device_t*, const light_state_t* state) {
    std::lock_guard<std::mutex> lock(gLock);
    return writeIntLocked(LCD_FILE, brightness(state));
}

int setKeyboardBacklight(light_device_t*, const light_state_t* state) {
    std::lock_guard<std::mutex> lock(gLock);
    return writeIntLocked(KEYBOARD_FILE, brightness(state));
}

// The notification LED: endless blinking when flashing, else on or off by colour.
int setNotifications(light_device_t*, const light_state_t* state) {
    std::lock_guard<std::mutex> lock(gLock);
    // A colour with the top bit set becomes a negative int and is passed on as such.
    const int colour = static_cast<int>(state->color);
    // Any mode but none blinks with count -1; the library's result, success or failure, is the
    // module's result.
    if (state->flashMode != LIGHT_FLASH_NONE)
        return blink_led(LED_NOTIFICATION, -1, state->flashOnMS, state->flashOffMS, colour);
    return set_led(LED_NOTIFICATION, colour);
}

// Wakes the display; the state is not looked at.
int setAttention(light_device_t*, const light_state_t*) {
    // Takes no lock and always answers 0: a failed open or write is ignored.
    ALOGD("set_light_attention 11\n");
    const android::base::unique_fd fd(TEMP_FAILURE_RETRY(
            open(cv::devicePath(kPowerState).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)));
    if (fd.ok()) {
        constexpr char kOn[] = "on\n";
        (void)TEMP_FAILURE_RETRY(write(fd.get(), kOn, sizeof(kOn) - 1));
    }
    return 0;
}

// Maps a light id to the setter its device gets; needsKeyboard refuses the id when init_globals
// found no keyboard backlight.
struct Light {
    const char* name;
    int (*setLight)(light_device_t*, const light_state_t*);
    bool needsKeyboard;
};

constexpr Light kLights[] = {
        {LIGHT_ID_BACKLIGHT, setBacklight, false},
        {LIGHT_ID_KEYBOARD, setKeyboardBacklight, true},
        {LIGHT_ID_NOTIFICATIONS, setNotifications, false},
        {LIGHT_ID_ATTENTION, setAttention, false},
};

// The record must be one that openLight allocated with calloc.
int closeLight(hw_device_t* device) {
    free(device);
    return 0;
}

int openLight(const hw_module_t* module, const char* name, hw_device_t** device) {
    pthread_once(&gGlobalsOnce, init_globals);
    const Light* light = nullptr;
    for (const Light& candidate : kLights) {
        // Names must match exactly, so case or a trailing blank makes the lookup fail.
        if (strcmp(name, candidate.name) == 0) light = &candidate;
    }
    // On refusal *device is left as the caller had it.
    if (light == nullptr || (light->needsKeyboard && gKeyboardType == 0)) return -EINVAL;

    // calloc zeroes the record, so every field not set below is null or zero.
    auto* dev = static_cast<light_device_t*>(calloc(1, sizeof(light_device_t)));
    if (dev == nullptr) return -ENOMEM;
    dev->common.tag = HARDWARE_DEVICE_TAG;
    dev->common.version = 0;
    dev->common.module = const_cast<hw_module_t*>(module);
    dev->common.close = closeLight;
    dev->set_light = light->setLight;
    *device = &dev->common;
    return 0;
}

hw_module_methods_t gMethods = {
        .open = openLight,
};

} // namespace

// Outside the namespace because it is exported with C linkage; in the shown code it runs only
// through gGlobalsOnce.
void init_globals(void) {
    gKeyboardType = get_keyboard_type();
}

extern "C" {

// dso stays null here; the hardware loader sets it after loading the library, which the test
// relies on for dlsym.
CV_EXPORT hw_module_t HMI = {
        .tag = HARDWARE_MODULE_TAG,
        .module_api_version = 1,
        .hal_api_version = 0,
        .id = LIGHTS_HARDWARE_MODULE_ID,
        .name = "TI OMAP lights Module",
        .author = "Platform team",
        .methods = &gMethods,
        .dso = nullptr,
        .reserved = {},
};
}
