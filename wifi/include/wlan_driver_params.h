/*
 * Records and vocabulary shared by the WLAN driver's private nl80211 commands,
 * the Wi-Fi natives and the CCX kernel module. Fixed-width types only: the
 * records cross the user/kernel boundary byte for byte.
 */
#ifndef WLAN_DRIVER_PARAMS_H
#define WLAN_DRIVER_PARAMS_H

#ifdef __KERNEL__
#include <linux/types.h>
#else
#include <stdint.h>
#endif

/* Kernel debug-log facility: module bits. */
enum Module {
    CFG80211 = 1,
    MAC80211 = 2,
    WL18XX = 4,
    DEBUG_LOG = 8,
    SUPPLICANT = 16,
    FIRMWARE_LOGS = 32,
    CCX = 64,
};

/* Kernel debug-log facility: priority per module. */
enum Priority {
    WL_DBG_DEBUG = 0,
    WL_DBG_INFO = 1,
    WL_DBG_WARNING = 2,
    WL_DBG_ERROR = 3,
};

/* Zone bits of the CCX module. */
enum QVX_CCX_zone {
    WL_DBG_CCX_INFO = 1,
    WL_DBG_CCX_ERROR = 2,
};

#define NL80211_CAC_PARAMS_SIZE 78

/*
 * Admission-control request handed to the driver (DRV_CMD_CCX_CAC) and
 * reported back to the CCX module (ADDTS/DELTS): packed, little-endian.
 * Bytes 7..69 are a WMM TSPEC element, bytes 70..77 a TS rate-set element.
 */
typedef struct __attribute__((packed)) NL80211_CAC_params_driver {
    uint8_t dialog_token;
    uint8_t address[6];
    uint8_t eid;
    uint8_t length;
    uint8_t oui[3];
    uint8_t oui_type;
    uint8_t oui_subtype;
    uint8_t version;
    uint8_t ts_info[3];
    uint16_t nominal_msdu_size;
    uint16_t maximum_msdu_size;
    uint32_t minimum_service_interval;
    uint32_t maximum_service_interval;
    uint32_t inactivity_interval;
    uint32_t suspension_interval;
    uint32_t service_start_time;
    uint32_t minimum_data_rate;
    uint32_t mean_data_rate;
    uint32_t peak_data_rate;
    uint32_t maximum_burst_size;
    uint32_t delay_bound;
    uint32_t minimum_phy_rate;
    uint16_t surplus_bandwidth_allowance;
    uint16_t medium_time;
    uint8_t tsrs[8];
} NL80211_CAC_params_driver;

#ifdef __cplusplus
#define WLAN_PARAMS_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define WLAN_PARAMS_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

WLAN_PARAMS_ASSERT(sizeof(NL80211_CAC_params_driver) == NL80211_CAC_PARAMS_SIZE,
                   "CAC record is 78 bytes");
WLAN_PARAMS_ASSERT(__builtin_offsetof(NL80211_CAC_params_driver, eid) == 7, "TSPEC at 7");
WLAN_PARAMS_ASSERT(__builtin_offsetof(NL80211_CAC_params_driver, nominal_msdu_size) == 18,
                   "nominal_msdu_size at 18");
WLAN_PARAMS_ASSERT(__builtin_offsetof(NL80211_CAC_params_driver, minimum_service_interval) == 22,
                   "minimum_service_interval at 22");
WLAN_PARAMS_ASSERT(__builtin_offsetof(NL80211_CAC_params_driver, minimum_phy_rate) == 62,
                   "minimum_phy_rate at 62");
WLAN_PARAMS_ASSERT(__builtin_offsetof(NL80211_CAC_params_driver, surplus_bandwidth_allowance) == 66,
                   "surplus_bandwidth_allowance at 66");
WLAN_PARAMS_ASSERT(__builtin_offsetof(NL80211_CAC_params_driver, medium_time) == 68,
                   "medium_time at 68");
WLAN_PARAMS_ASSERT(__builtin_offsetof(NL80211_CAC_params_driver, tsrs) == 70, "TSRS at 70");

#undef WLAN_PARAMS_ASSERT

#endif /* WLAN_DRIVER_PARAMS_H */
