// Board functions of the vega platform: hwactl nodes, and LEDs on the MSP430 microcontroller
// except the glow mark, which the emulated LED engine drives.
#include <iterator>

#include <log/log.h>

#include "board_nodes.h"
#include "device.h"
#include "devicelib_internal.h"
#include "emulated_led.h"
#include "msp430_packet.h"

using namespace devicelib;

namespace {

// Prefixes the hwactl node names by string-literal concatenation; it is undefined again once kVega
// is built.
#define HWACTL "/sys/devices/platform/hwactl/"

// Ends in nullptr because writeWakeup walks the list until it meets one.
constexpr const char* kPowerInHostNodes[] = {
        "/sys/bus/usb/devices/usb1/power/wakeup",
        "/sys/bus/usb/devices/usb2/power/wakeup",
        nullptr,
};

// Only the left, right and front triggers report as supported, but the other rows can still be
// read and written; ids absent here, such as WAKEUP_ACCELEROMETER, give -1.
constexpr WakeupSource kWakeups[] = {
        {WAKEUP_POWER_KEY, false, HWACTL "power_key", WakeupFormat::kDecimal, nullptr},
        {WAKEUP_RTC_ALARM, false, HWACTL "rtc_alarm", WakeupFormat::kDecimal, nullptr},
        {WAKEUP_POWER_IN, false, HWACTL "power_in", WakeupFormat::kWriteOnly, kPowerInHostNodes},
        {WAKEUP_TRIG_LEFT, true, HWACTL "trig_left", WakeupFormat::kDecimal, nullptr},
        {WAKEUP_TRIG_RIGHT, true, HWACTL "trig_right", WakeupFormat::kDecimal, nullptr},
        {WAKEUP_TRIG_PISTOL, false, HWACTL "trig_pistol", WakeupFormat::kDecimal, nullptr},
        {WAKEUP_TRIG_FRONT, true, HWACTL "trig_front", WakeupFormat::kDecimal, nullptr},
        {WAKEUP_WIFI, false, HWACTL "wifi_wakeup", WakeupFormat::kDecimal, nullptr},
        {WAKEUP_WWAN, false, HWACTL "wwan_wakeup", WakeupFormat::kDecimal, nullptr},
        {WAKEUP_TOUCH, false, "/sys/bus/i2c/drivers/cyttsp5_i2c_adapter/4-0024/power/wakeup",
         WakeupFormat::kEnabledWord, nullptr},
};

// Keys 310, 311 and 315; any other key is unavailable.
constexpr TriggerNode kTriggers[] = {
        {310, HWACTL "trigger_left"},
        {311, HWACTL "trigger_right"},
        {315, HWACTL "trigger_front"},
};

constexpr HardwareVariant kVariants[] = {
        {1, "#1 Wi-Fi Only", "HARDWARE_VARIANT_VEGA_WIFI_DESC"},
        {2, "#2 3G", "HARDWARE_VARIANT_VEGA_3G_DESC"},
};

// Factory codes each variant writes, in the order of kVariants.
struct VariantCodes {
    int gsm;
    int gps;
    int wifi;
};
// Row i belongs to kVariants row i: variant 1 writes gsm 0, gps 0, wifi 5, and variant 2 writes
// gsm 1, gps 3, wifi 4.
constexpr VariantCodes kVariantCodes[] = {{0, 0, 5}, {1, 3, 4}};
// Keeps the two tables the same length, so the row index taken in set_hardware_variant_vega stays
// in range.
static_assert(std::size(kVariantCodes) == std::size(kVariants));

constexpr BoardNodes kVega = {
        kWakeups,
        HWACTL "wakeup_reason",
        kTriggers,
        "/sys/devices/platform/omap/omap_i2c.4/i2c-4/4-0024/touch_lock",
        "/sys/devices/platform/gpio-keys/lock",
        kVariants,
};

#undef HWACTL

constexpr char kMsp430Node[] = "/sys/bus/i2c/drivers/msp430/4-000b/msp430_led";
// This index differs from the LED_GLOW_MARK id, 1, that callers pass in.
constexpr int kEmulatedGlowMark = 0; // the glow mark's index in the emulated engine

// One write of the packet: 0, or -1 when the node does not open or the write fails.
template <typename Packet>
int writeMsp430(const Packet& packet) {
    const int result =
            writeNode(kMsp430Node, reinterpret_cast<const char*>(packet.data()), packet.size());
    // Only a writeNode result of -2 is logged; every non-zero result becomes -1.
    if (result == -2) ALOGD("blink_led write file fail");
    return result == 0 ? 0 : -1;
}

} // namespace

extern "C" {

int is_wakeup_supported_vega(int source) {
    return wakeupSupported(kVega, source);
}

int is_wakeup_active_vega(int source) {
    return wakeupActive(kVega, source);
}

int get_wakeup_reason_vega(void) {
    return wakeupReason(kVega);
}

int clear_wakeup_vega(int source) {
    return writeWakeup(kVega, source, 0);
}

int activate_wakeup_vega(int source) {
    return writeWakeup(kVega, source, 1);
}

int set_hardware_variant_vega(int variant) {
    const HardwareVariant* row = findVariant(kVega, variant);
    if (row == nullptr) {
        ALOGE("%s: Error! Unrecognized Hardware variant %d", __func__, variant);
        return -1;
    }
    ALOGD("%s: Setting Hardware variant for %s", __func__, row->logWord);
    // The found row's position picks its codes: variant 2 is row 1, giving codes {1, 3, 4}.
    const VariantCodes& codes = kVariantCodes[row - kVariants];
    // The setters return nothing, so once the variant is known the result is 0 whatever they do.
    set_gsm_type(codes.gsm);
    set_gps_type(codes.gps);
    set_wifi_type(codes.wifi);
    return 0;
}

int get_hardware_variant_desc_vega(int variant, char* buffer, int len) {
    return describeVariant(kVega, __func__, variant, buffer, len);
}

int get_hardware_variant_number_vega(void) {
    return static_cast<int>(kVega.variants.size);
}

int get_hardware_variants_vega(int* ids, char** descriptions, int len) {
    // The descriptions come through the get_hardware_variant_desc pointer, so this relies on begin
    // having pointed it at the vega functions.
    return listVariants(kVega, ids, descriptions, len);
}

int lock_touch_vega(int lock) {
    return lockNode(kVega.touchLock, "lock_touch", lock);
}

int is_touch_locked_vega(void) {
    return isNodeLocked(kVega.touchLock);
}

int is_keyboard_locked_vega(void) {
    return isNodeLocked(kVega.keypadLock);
}

int lock_keyboard_vega(int lock) {
    return lockNode(kVega.keypadLock, "lock_keyboard", lock);
}

// Count, on and off go to the microcontroller unchecked.
int blink_led_vega(int led, int count, int on_ms, int off_ms, int colour) {
    // Only the glow mark is emulated, under engine index 0; every other id goes to the
    // microcontroller.
    if (led == LED_GLOW_MARK) {
        return native_emulated_blink_led(kEmulatedGlowMark, count, on_ms, off_ms, colour);
    }
    // An id the microcontroller does not know is logged and still sent.
    if (!isMsp430Led(led)) ALOGD("blink_led ignored LED %d", led);
    return writeMsp430(msp430BlinkPacket(led, count, on_ms, off_ms, colour));
}

int set_led_vega(int led, int colour) {
    // Same split as blink_led_vega: the glow mark to the emulated engine, everything else to the
    // microcontroller, unknown ids included.
    if (led == LED_GLOW_MARK) return native_emulated_set_led(kEmulatedGlowMark, colour);
    if (!isMsp430Led(led)) ALOGD("set_led ignored LED %d", led);
    return writeMsp430(msp430SetPacket(led, colour));
}

int is_trigger_available_vega(int key) {
    return triggerAvailable(kVega, key);
}

int set_trigger_state_vega(int key, int state) {
    return setTrigger(kVega, key, state);
}

int get_trigger_state_vega(int key) {
    return getTrigger(kVega, key);
}

} // extern "C"
