// Driver-private nl80211 commands and the parameter records the Wi-Fi libraries send with them.
#pragma once

#include <stdint.h>

#include "cv/layout.h"

enum {
    DRV_CMD_SET_PARAMS = 134,
    DRV_CMD_GET_VERSION = 137,
    DRV_CMD_GET_OPER_FREQ = 138,
    DRV_CMD_CCX_CAC = 147,
    DRV_CMD_GET_TX_POWER = 151,

    DRV_ATTR_LOGGING_PARAMS = 247,
    DRV_ATTR_ROAMING_PARAMS = 248,
    DRV_ATTR_DRIVER_VERSION = 253,
    DRV_ATTR_FW_VERSION = 254,
    DRV_ATTR_OPER_FREQ = 255,
};

// Which roaming parameters a roaming_params_t gives.
enum {
    ROAM_RSSI_LEVEL = 0x1,
    ROAM_DATA_RATE = 0x2,
    ROAM_TX_RETRY = 0x4,
    ROAM_STICKINESS = 0x8,
    ROAM_SCAN_INTERVAL = 0x10,
    ROAM_CHANNEL_LIST = 0x20,
    ROAM_RSSI_DIFFERENCE = 0x40,
    ROAM_TIME_TO_DEFER = 0x80,
    ROAM_CCX_ENABLE = 0x100,
    ROAM_TKIP_ENABLE = 0x200,
    ROAM_PARAMETERS = 0x7F, // the roaming parameters proper: without one, nothing is sent
    ROAM_ALL_FLAGS = 0x3FF,
};

#define LOGGING_PARAMS_SIZE 44
#define ROAMING_PARAMS_SIZE 444
#define ROAMING_MAX_CHANNELS 100

// Kernel debug-log filter (DRV_ATTR_LOGGING_PARAMS), native byte order.
typedef struct logging_params_t {
    uint32_t module_bitmap;
    uint32_t cfg80211_zones;
    uint32_t mac80211_zones;
    uint32_t wl18xx_zones;
    uint32_t ccx_zones;
    uint32_t fw_zones;
    uint8_t wl18xx_priority;
    uint8_t mac80211_priority;
    uint8_t cfg80211_priority;
    uint8_t ccx_priority;
    uint32_t fw_logger_type;
    uint32_t fw_logger_state;
    uint32_t supplicant_zones;
    uint8_t supplicant_enable;
    uint8_t padding[3];
} logging_params_t;

// Roaming behaviour (DRV_ATTR_ROAMING_PARAMS). On the 32-bit unit this is the record as sent;
// elsewhere roaming_params_image() writes the same 444 bytes.
typedef struct roaming_params_t {
    uint32_t flags;
    int32_t rssi_level;
    uint32_t data_rate;
    int32_t tx_retry;
    int32_t stickiness;
    int32_t scan_interval;
    int32_t channel_count;
    uint32_t rssi_difference;
    int32_t time_to_defer;
    char* channel_string;
    uint8_t ccx_enable;
    uint8_t tkip_enable;
    uint8_t padding[2];
    int32_t channels[ROAMING_MAX_CHANNELS];
} roaming_params_t;

#ifdef __cplusplus
#define DRIVER_PARAMS_OFFSET(type, field, at) \
    static_assert(__builtin_offsetof(type, field) == (at), #field " at " #at)

static_assert(sizeof(logging_params_t) == LOGGING_PARAMS_SIZE, "logging_params_t is 44 bytes");
DRIVER_PARAMS_OFFSET(logging_params_t, module_bitmap, 0);
DRIVER_PARAMS_OFFSET(logging_params_t, cfg80211_zones, 4);
DRIVER_PARAMS_OFFSET(logging_params_t, mac80211_zones, 8);
DRIVER_PARAMS_OFFSET(logging_params_t, wl18xx_zones, 12);
DRIVER_PARAMS_OFFSET(logging_params_t, ccx_zones, 16);
DRIVER_PARAMS_OFFSET(logging_params_t, fw_zones, 20);
DRIVER_PARAMS_OFFSET(logging_params_t, wl18xx_priority, 24);
DRIVER_PARAMS_OFFSET(logging_params_t, mac80211_priority, 25);
DRIVER_PARAMS_OFFSET(logging_params_t, cfg80211_priority, 26);
DRIVER_PARAMS_OFFSET(logging_params_t, ccx_priority, 27);
DRIVER_PARAMS_OFFSET(logging_params_t, fw_logger_type, 28);
DRIVER_PARAMS_OFFSET(logging_params_t, fw_logger_state, 32);
DRIVER_PARAMS_OFFSET(logging_params_t, supplicant_zones, 36);
DRIVER_PARAMS_OFFSET(logging_params_t, supplicant_enable, 40);

DRIVER_PARAMS_OFFSET(roaming_params_t, flags, 0);
DRIVER_PARAMS_OFFSET(roaming_params_t, rssi_level, 4);
DRIVER_PARAMS_OFFSET(roaming_params_t, data_rate, 8);
DRIVER_PARAMS_OFFSET(roaming_params_t, tx_retry, 12);
DRIVER_PARAMS_OFFSET(roaming_params_t, stickiness, 16);
DRIVER_PARAMS_OFFSET(roaming_params_t, scan_interval, 20);
DRIVER_PARAMS_OFFSET(roaming_params_t, channel_count, 24);
DRIVER_PARAMS_OFFSET(roaming_params_t, rssi_difference, 28);
DRIVER_PARAMS_OFFSET(roaming_params_t, time_to_defer, 32);
// The unit's record is the image sent; a 64-bit host keeps the pointer in a wider slot.
DRIVER_PARAMS_OFFSET(roaming_params_t, channel_string, CV_LAYOUT(36, 40));
DRIVER_PARAMS_OFFSET(roaming_params_t, ccx_enable, CV_LAYOUT(40, 48));
DRIVER_PARAMS_OFFSET(roaming_params_t, tkip_enable, CV_LAYOUT(41, 49));
DRIVER_PARAMS_OFFSET(roaming_params_t, channels, CV_LAYOUT(44, 52));
static_assert(sizeof(roaming_params_t) == CV_LAYOUT(ROAMING_PARAMS_SIZE, 456),
              "roaming_params_t is 444 bytes on the unit");
#undef DRIVER_PARAMS_OFFSET

// Writes the 444-byte 32-bit image of `record` (the text's address cut to 32 bits, 0 when none).
void roaming_params_image(const roaming_params_t* record, uint8_t out[ROAMING_PARAMS_SIZE]);
#endif
