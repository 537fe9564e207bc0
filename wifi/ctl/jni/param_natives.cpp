/*
 * Turns the Java arguments of the roaming and logging natives into driver records and sends each
 * with nl80211_set under DRV_CMD_SET_PARAMS. Utf8Chars holds a jstring's VM chars only for the
 * length of the call. The roaming path copies the channel text before it is placed in the record.
 * The logging path ORs in fixed zone masks from two tables, one entry for each selected flag. The
 * outcome is only logged; nothing is returned to Java.
 */
#include "param_natives.h"

#include <stdlib.h>
#include <string.h>

#include <memory>

#include "nl80211_client.h"
#include "nl80211_log.h"

namespace wlan {

namespace {

// The UTF-8 chars of a Java string, released with the object; null for a null string.
class Utf8Chars {
  public:
    // GetStringUTFChars is called only for a non-null string, so get() returns null for a null
    // jstring. The destructor releases the chars only when they were obtained.
    Utf8Chars(JNIEnv* env, jstring string)
        : mEnv(env),
          mString(string),
          mChars(string != nullptr ? env->GetStringUTFChars(string, nullptr) : nullptr) {}
    ~Utf8Chars() {
        if (mChars != nullptr) mEnv->ReleaseStringUTFChars(mString, mChars);
    }
    // Copying is deleted so the chars are released exactly once.
    Utf8Chars(const Utf8Chars&) = delete;
    Utf8Chars& operator=(const Utf8Chars&) = delete;

    const char* get() const { return mChars; }

  private:
    JNIEnv* const mEnv;
    const jstring mString;
    const char* const mChars;
};

// Only JNI_TRUE (1) counts as true; any other nonzero jboolean reads as false.
bool isTrue(jboolean value) {
    return value == JNI_TRUE;
}

// Driver presets of logging_Opted, applied in this order when driver logging is selected.
struct DriverPreset {
    uint32_t modules;
    uint32_t cfg80211Zones;
    uint32_t mac80211Zones;
    uint32_t wl18xxZones;
    uint32_t ccxZones;
};
constexpr uint32_t kHostModules = CFG80211 | MAC80211 | WL18XX;
// Rows follow the presets[] order at the loop (b5, b9, b7, b6, b8, b10), not the argument order.
// Because rows are ORed, their order does not change the result. Example: b7 and b6 give cfg80211
// 0x760|0x3 = 0x763, mac80211 0x100|0xC0 = 0x1C0 and wl18xx 0x420|0x220 = 0x620.
constexpr DriverPreset kDriverPresets[] = {
        {WL18XX, 0, 0, 0x1, 0},                             // b5
        {WL18XX, 0, 0, 0x2, 0},                             // b9
        {kHostModules, 0x760, 0x100, 0x420, 0},             // b7
        {kHostModules, 0x3, 0xC0, 0x220, 0},                // b6
        {kHostModules, 0x10000, 0x18, 0x800, 0},            // b8
        {CCX, 0, 0, 0, WL_DBG_CCX_INFO | WL_DBG_CCX_ERROR}, // b10
};
// The static_assert in setLoggingParameters checks the argument list against this count.
constexpr size_t kPresetCount = sizeof(kDriverPresets) / sizeof(kDriverPresets[0]);

// Firmware zones of logging_Opted's b12, b13, b14.
constexpr uint32_t kFirmwareZones[] = {0x41001, 0x401, 0x200001};

} // namespace

void setRoamingParameters(JNIEnv* env, jint a1, jstring a2, jint a3, jint a4, jint a5, jint a6,
                          jint a7, jint a8, jboolean a9, jboolean a10) {
    // Zero-initialised, so every field not set below, including all zone and priority fields, is
    // sent as 0.
    roaming_params_t record{};
    record.rssi_level = a1;
    record.stickiness = a3;
    // a4 and a7 are converted to unsigned, so a negative value such as -1 is sent as 0xFFFFFFFF.
    record.data_rate = static_cast<uint32_t>(a4);
    record.scan_interval = a5;
    record.tx_retry = a6;
    record.rssi_difference = static_cast<uint32_t>(a7);
    record.time_to_defer = a8;
    record.ccx_enable = isTrue(a9) ? 1 : 0;
    record.tkip_enable = isTrue(a10) ? 1 : 0;

    // The check cuts the text at the commas: it gets a copy of its own, never the VM's chars.
    const Utf8Chars text(env, a2);
    // The copy is freed by the unique_ptr on every return path, after nl80211_set has finished
    // with it. It stays null when the text is null or empty.
    std::unique_ptr<char, decltype(&free)> copy(nullptr, &free);
    // An empty string is handled like a null one: no channel list is sent.
    if (text.get() != nullptr && text.get()[0] != '\0') {
        copy.reset(strdup(text.get()));
        // If strdup fails, nothing is sent to the driver.
        if (copy == nullptr) {
            JNI_LOG(3, "FAILURE FROM ROAMING");
            return;
        }
        JNI_LOG(0, "Updating the channel List %s", copy.get());
    }
    record.channel_string = copy.get();
    // The fixed flag bits are always set. ROAM_CHANNEL_LIST is added only when a channel text is
    // present.
    record.flags = 0x3DF | (record.channel_string != nullptr ? ROAM_CHANNEL_LIST : 0);

    if (nl80211_set(DRV_CMD_SET_PARAMS, DRV_ATTR_ROAMING_PARAMS, &record, ROAMING_PARAMS_SIZE) ==
        0) {
        // JNI_LOG drops level 0, so only a failure is actually written.
        JNI_LOG(0, "SUCCESS FROM ROAMING");
    } else {
        JNI_LOG(3, "FAILURE FROM ROAMING");
    }
}

void setLoggingParameters(JNIEnv* env, jstring b1, jint b2, jboolean b3, jboolean b4, jboolean b5,
                          jboolean b6, jboolean b7, jboolean b8, jboolean b9, jboolean b10,
                          jboolean b11, jboolean b12, jboolean b13, jboolean b14, jint b15) {
    const Utf8Chars unused(env, b1);
    logging_params_t record{};
    // Any b2 other than 1 sends a record whose only module is FIRMWARE_LOGS with logger state 0,
    // and with all zones left 0.
    if (b2 != 1) {
        record.module_bitmap = FIRMWARE_LOGS;
        record.fw_logger_type = 1;
        record.fw_logger_state = 0; // stop
        JNI_LOG(3, "Logging not selected\n");
    } else {
        if (isTrue(b3)) {
            record.module_bitmap |= SUPPLICANT;
            record.supplicant_enable = 1;
            record.supplicant_zones = static_cast<uint32_t>(b15);
            JNI_LOG(3, "The supplicant logs writing to the file were enabled %04x\n", SUPPLICANT);
            JNI_LOG(3, "The supplicant logs enabled %d\n", 1);
            JNI_LOG(3, "The supplicant log zones were enabled %d\n", b15);
        } else {
            record.supplicant_enable = 0;
            JNI_LOG(3, "The supplicant logs writing to the file were disabled %04x\n", 0);
        }
        // FIRMWARE_LOGS is set whenever logging is selected. When b11 is false, fw_logger_type and
        // fw_logger_state stay 0.
        record.module_bitmap |= FIRMWARE_LOGS;
        if (isTrue(b11)) {
            record.fw_logger_type = 1;
            record.fw_logger_state = 1; // start
            // b12, b13 and b14 map to kFirmwareZones[0..2]. Example: b12 and b14 together give
            // 0x41001|0x200001 = 0x241001.
            const jboolean zones[] = {b12, b13, b14};
            for (size_t i = 0; i < 3; ++i) {
                if (isTrue(zones[i])) record.fw_zones |= kFirmwareZones[i];
            }
            JNI_LOG(3, "The FIRMWARE log zones were enabled %d\n", record.fw_zones);
        }
        // b5..b10 are ignored unless b4 selects driver logging.
        if (isTrue(b4)) {
            const jboolean presets[] = {b5, b9, b7, b6, b8, b10};
            static_assert(sizeof(presets) / sizeof(presets[0]) == kPresetCount,
                          "one argument per preset");
            for (size_t i = 0; i < kPresetCount; ++i) {
                if (!isTrue(presets[i])) continue;
                record.module_bitmap |= kDriverPresets[i].modules;
                record.cfg80211_zones |= kDriverPresets[i].cfg80211Zones;
                record.mac80211_zones |= kDriverPresets[i].mac80211Zones;
                record.wl18xx_zones |= kDriverPresets[i].wl18xxZones;
                record.ccx_zones |= kDriverPresets[i].ccxZones;
            }
        }
    }

    // Only level-3 messages are written, so both outcomes reach the log.
    if (nl80211_set(DRV_CMD_SET_PARAMS, DRV_ATTR_LOGGING_PARAMS, &record, LOGGING_PARAMS_SIZE) ==
        0) {
        JNI_LOG(3, "SUCCESS FROM LOGGING");
    } else {
        JNI_LOG(3, "FAILURE FROM LOGGING");
    }
}

} // namespace wlan
