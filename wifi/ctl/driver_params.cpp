// Parameter records: check, then send to the driver.
#include "driver_params.h"

#include <string.h>

#include "nl80211_client.h"
#include "nl80211_log.h"
#include "param_checks.h"

namespace {

// memcpy writes at any byte offset whatever its alignment, in native byte order.
template <typename T>
void put(uint8_t* image, size_t offset, T value) {
    memcpy(image + offset, &value, sizeof(value));
}

} // namespace

// The buffer is zeroed first so that bytes 42..43 and any unwritten gaps are 0. The channels fill
// 100 * 4 = 400 bytes from offset 44, which ends exactly at 444.
void roaming_params_image(const roaming_params_t* record, uint8_t out[ROAMING_PARAMS_SIZE]) {
    memset(out, 0, ROAMING_PARAMS_SIZE);
    put(out, 0, record->flags);
    put(out, 4, record->rssi_level);
    put(out, 8, record->data_rate);
    put(out, 12, record->tx_retry);
    put(out, 16, record->stickiness);
    put(out, 20, record->scan_interval);
    put(out, 24, record->channel_count);
    put(out, 28, record->rssi_difference);
    put(out, 32, record->time_to_defer);
    // The driver gets the text's address as a 32-bit value, as on the unit.
    put(out, 36, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record->channel_string)));
    put(out, 40, record->ccx_enable);
    put(out, 41, record->tkip_enable);
    memcpy(out + 44, record->channels, sizeof(record->channels));
}

// Only the logging and roaming attributes are checked. Any other attribute returns 0, meaning it
// passed.
int parameter_validation(int attr, void* record) {
    if (attr == DRV_ATTR_LOGGING_PARAMS)
        return wlan::checkLoggingParams(*static_cast<const logging_params_t*>(record));
    if (attr == DRV_ATTR_ROAMING_PARAMS)
        return wlan::checkRoamingParams(*static_cast<roaming_params_t*>(record));
    NL80211_PRINT(0, "Sending the data in generic form is selected\n");
    return 0;
}

// Logging records are sent as given, with the caller's length. Roaming records go through the
// 444-byte image. Any other attribute is not sent and gets NL80211_STATUS_SEND_FAILED.
int nl80211_set(int cmd, int attr, void* record, int length) {
    if (attr == DRV_ATTR_LOGGING_PARAMS) {
        if (parameter_validation(attr, record) < 0) {
            NL80211_PRINT(1, "Error in validation of logger parameter\n");
            return NL80211_STATUS_FAILED;
        }
        const int sent = nl80211_send_driver(cmd, attr, record, length);
        if (sent < 0) {
            NL80211_PRINT(1, "Error in sending the data to the driver for logging parameters\n");
            return NL80211_STATUS_FAILED;
        }
        return sent;
    }
    if (attr == DRV_ATTR_ROAMING_PARAMS) {
        auto* roaming = static_cast<roaming_params_t*>(record);
        // ROAM_PARAMETERS covers bits 0x1..0x40 only. For example, flags 0x300 (CCX and TKIP only)
        // or 0x80 returns 0 with nothing sent.
        if (!(roaming->flags & ROAM_PARAMETERS)) {
            NL80211_PRINT(1, "The roaming supplicant and driver parameters not selected \n");
            return 0;
        }
        if (parameter_validation(attr, record) < 0) {
            NL80211_PRINT(1,
                          "Error in validation of roaming parameter sending to the supplicant\n");
            return NL80211_STATUS_FAILED;
        }
        // What goes out is always the 444-byte image of the unit's record.
        uint8_t image[ROAMING_PARAMS_SIZE];
        roaming_params_image(roaming, image);
        // The caller's length is not used here. The image is always ROAMING_PARAMS_SIZE bytes.
        const int sent = nl80211_send_driver(cmd, attr, image, ROAMING_PARAMS_SIZE);
        return sent < 0 ? NL80211_STATUS_FAILED : sent;
    }
    NL80211_PRINT(0, "Sending the data in generic way \n");
    return NL80211_STATUS_SEND_FAILED;
}
