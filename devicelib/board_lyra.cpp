// Board functions of the lyra platform (lyra and rigel models): wake-up and trigger nodes
// under /sys/kernel, every LED on the emulated LED engine, no hardware-variant switching.
#include "board_nodes.h"
#include "device.h"
#include "emulated_led.h"

using namespace devicelib;

namespace {

// Only these two sources exist on this board; both are readable decimal nodes with no host nodes,
// and any other id reads as unsupported and -1.
constexpr WakeupSource kWakeups[] = {
        // The pistol-trigger id stands for the back trigger on this board.
        {WAKEUP_TRIG_PISTOL, true, "/sys/kernel/wakeup/trig_back", WakeupFormat::kDecimal, nullptr},
        {WAKEUP_TRIG_FRONT, true, "/sys/kernel/wakeup/trig_front", WakeupFormat::kDecimal, nullptr},
};

// Keys 314 and 315 are the only available triggers; any other key is unavailable and reads -1.
constexpr TriggerNode kTriggers[] = {
        {314, "/sys/kernel/trigger/trigger_back"},
        {315, "/sys/kernel/trigger/trigger_front"},
};

// Described and listed only, since set_hardware_variant_lyra refuses every id.
constexpr HardwareVariant kVariants[] = {
        {1, "#1 Quarzo 2", "HARDWARE_VARIANT_LYRA_QZ2"},
        {2, "#2 Ferrox", "HARDWARE_VARIANT_LYRA_FERROX"},
};

// Initialised in BoardNodes field order: wake-up sources, wake-up reason node, triggers, touch
// lock, keypad lock, variants.
constexpr BoardNodes kLyra = {
        kWakeups,
        "/sys/kernel/wakeup/wakeup_reason",
        kTriggers,
        "/sys/devices/platform/omap/omap_i2c.3/i2c-3/3-0048/touch_lock",
        "/sys/devices/platform/omap/omap4-keypad/lock",
        kVariants,
};

} // namespace

extern "C" {

int is_wakeup_supported_lyra(int source) {
    return wakeupSupported(kLyra, source);
}

int is_wakeup_active_lyra(int source) {
    return wakeupActive(kLyra, source);
}

int get_wakeup_reason_lyra(void) {
    return wakeupReason(kLyra);
}

int clear_wakeup_lyra(int source) {
    return writeWakeup(kLyra, source, 0);
}

int activate_wakeup_lyra(int source) {
    return writeWakeup(kLyra, source, 1);
}

// The variants are fixed on this board.
int set_hardware_variant_lyra(int) {
    return -1;
}

int get_hardware_variant_desc_lyra(int variant, char* buffer, int len) {
    // __func__ names this function in the shared helper's messages.
    return describeVariant(kLyra, __func__, variant, buffer, len);
}

int get_hardware_variant_number_lyra(void) {
    // The row count of kVariants, 2.
    return static_cast<int>(kLyra.variants.size);
}

int get_hardware_variants_lyra(int* ids, char** descriptions, int len) {
    // The descriptions come through the get_hardware_variant_desc pointer, so this relies on begin
    // having pointed it at the lyra functions.
    return listVariants(kLyra, ids, descriptions, len);
}

int lock_touch_lyra(int lock) {
    return lockNode(kLyra.touchLock, "lock_touch", lock);
}

int is_touch_locked_lyra(void) {
    return isNodeLocked(kLyra.touchLock);
}

int is_keyboard_locked_lyra(void) {
    return isNodeLocked(kLyra.keypadLock);
}

int lock_keyboard_lyra(int lock) {
    return lockNode(kLyra.keypadLock, "lock_keyboard", lock);
}

int blink_led_lyra(int led, int count, int on_ms, int off_ms, int colour) {
    // Every LED id, the glow mark included, goes to the emulated engine unchanged.
    return native_emulated_blink_led_lyra(led, count, on_ms, off_ms, colour);
}

int set_led_lyra(int led, int colour) {
    return native_emulated_set_led_lyra(led, colour);
}

int is_trigger_available_lyra(int key) {
    return triggerAvailable(kLyra, key);
}

int set_trigger_state_lyra(int key, int state) {
    return setTrigger(kLyra, key, state);
}

int get_trigger_state_lyra(int key) {
    return getTrigger(kLyra, key);
}

} // extern "C"
