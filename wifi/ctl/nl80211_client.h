// The Wi-Fi libraries' nl80211 client: one generic-netlink connection per request for the
// interface "wlan0", standard nl80211 requests, driver-private commands and their records,
// channel conversions and the status messages. Exported with C linkage.
#pragma once

#include <stdint.h>

#include "cv/export.h"
#include "driver_params.h"
#include "wlan_driver_params.h"

struct nl_sock;
struct nl_msg;
struct nl_data;

// nl80211 numbers the client sends or reads.
enum {
    NL80211_CMD_GET_WIPHY = 1,
    NL80211_CMD_GET_STATION = 17,
    NL80211_CMD_GET_REG = 31,

    NL80211_ATTR_IFINDEX = 3,
    NL80211_ATTR_WIPHY_NAME = 2,
    NL80211_ATTR_STA_INFO = 21,
    NL80211_ATTR_WIPHY_BANDS = 22,
    NL80211_ATTR_REG_ALPHA2 = 33,
    NL80211_ATTR_REG_RULES = 34,
    NL80211_ATTR_WIPHY_TX_POWER_LEVEL = 98,
    NL80211_ATTR_MAX_PARSED = 278, // replies are parsed against attributes 0..278

    NL80211_STA_INFO_SIGNAL = 7,
    NL80211_STA_INFO_MAX_PARSED = 26,

    NL80211_BAND_ATTR_FREQS = 1,
    NL80211_BAND_ATTR_RATES = 2,
    NL80211_BAND_ATTR_HT_MCS_SET = 3,
    NL80211_BAND_ATTR_HT_CAPA = 4,
    NL80211_BAND_ATTR_HT_AMPDU_FACTOR = 5,
    NL80211_BAND_ATTR_HT_AMPDU_DENSITY = 6,
    NL80211_BAND_ATTR_MAX_PARSED = 8,

    NL80211_FREQUENCY_ATTR_FREQ = 1,
    NL80211_FREQUENCY_ATTR_DISABLED = 2,
    NL80211_FREQUENCY_ATTR_PASSIVE_SCAN = 3,
    NL80211_FREQUENCY_ATTR_NO_IBSS = 4,
    NL80211_FREQUENCY_ATTR_RADAR = 5,
    NL80211_FREQUENCY_ATTR_MAX_TX_POWER = 6,
    NL80211_FREQUENCY_ATTR_MAX_PARSED = 13,

    NL80211_BITRATE_ATTR_RATE = 1,
    NL80211_BITRATE_ATTR_2GHZ_SHORTPREAMBLE = 2,

    NL80211_ATTR_FREQ_RANGE_START = 2,
    NL80211_ATTR_FREQ_RANGE_END = 3,
    NL80211_ATTR_FREQ_RANGE_MAX_BW = 4,
    NL80211_REG_RULE_ATTR_MAX_PARSED = 13,
};

// Status values of the requests.
enum {
    NL80211_STATUS_SENT = 0,
    NL80211_STATUS_OPEN = 1,
    NL80211_STATUS_NO_SOCKET = 2,
    NL80211_STATUS_NOT_CONNECTED = 4,
    NL80211_STATUS_NO_FAMILY = 8,
    NL80211_STATUS_NO_MESSAGE = 16,
    NL80211_STATUS_NO_HEADER = 32,
    NL80211_STATUS_NO_COPY = 64,
    NL80211_STATUS_SEND_FAILED = -4000,
    NL80211_STATUS_FAILED = -4001,
};

#define NL80211_MAX_CHANNELS 100
#define NL80211_MAX_REG_RULES 13
#define NL80211_VERSION_BUFFER_SIZE 40
#define NL80211_VERSION_TEXT_SIZE 20

// Usable channels of the wiphy; the caller zeroes the record first.
typedef struct channel_list_t {
    int32_t channels[NL80211_MAX_CHANNELS];
    int32_t count;
} channel_list_t;

// Signal of the associated AP (dBm) and the operating channel.
typedef struct rssi_channel_t {
    int32_t rssi;
    int32_t channel;
} rssi_channel_t;

// Regulatory rules: country code, then per rule start, end and maximum bandwidth in MHz; a
// start of 0 ends the list.
typedef struct reg_rules_t {
    char alpha2[4];
    uint32_t start_freq[NL80211_MAX_REG_RULES];
    uint32_t end_freq[NL80211_MAX_REG_RULES];
    uint32_t max_bw[NL80211_MAX_REG_RULES];
} reg_rules_t;

#ifdef __cplusplus
static_assert(sizeof(channel_list_t) == 404, "channel_list_t is 404 bytes");
static_assert(sizeof(rssi_channel_t) == 8, "rssi_channel_t is 8 bytes");
static_assert(sizeof(reg_rules_t) == 160, "reg_rules_t is 40 words");
static_assert(__builtin_offsetof(reg_rules_t, start_freq) == 4, "start words 1..13");
static_assert(__builtin_offsetof(reg_rules_t, end_freq) == 56, "end words 14..26");
static_assert(__builtin_offsetof(reg_rules_t, max_bw) == 108, "bandwidth words 27..39");

extern "C" {
#endif

// The current connection.
CV_EXPORT extern struct nl_sock* sk;
CV_EXPORT extern struct nl_msg* msg;
CV_EXPORT extern struct nl_data* data;

// Connection.
CV_EXPORT int init_nl80211cmd(void);
CV_EXPORT void deinit_nl80211cmd(void);

// Standard requests.
CV_EXPORT int nl80211_get_channels(channel_list_t* list);
CV_EXPORT int nl80211_get_rssi(int* rssi);
CV_EXPORT int nl80211_get_countrycode(reg_rules_t* out);
CV_EXPORT int channel_list_return(int* out, int start);
CV_EXPORT void nl80211_get(void);

// Conversions and trace printers.
CV_EXPORT int freq2channel(int mhz);
CV_EXPORT int ieee80211_frequency_to_channel(int mhz);
CV_EXPORT uint8_t DBSearchFreq(int mhz);
CV_EXPORT int search_list_of_channels(int channel);
CV_EXPORT char* mac_addr_n2a(char* out, const uint8_t mac[6]);
CV_EXPORT int mac_addr_a2n(uint8_t mac[6], char* text);
CV_EXPORT void print_ht_capability(uint16_t capa);
CV_EXPORT void print_ht_mcs(const uint8_t mcs[16]);
CV_EXPORT void print_ampdu_length(uint8_t exponent);
CV_EXPORT void print_ampdu_spacing(uint8_t spacing);
CV_EXPORT void nl80211_validation(int code);

// Driver-private commands.
CV_EXPORT int nl80211_set(int cmd, int attr, void* record, int length);
CV_EXPORT int nl80211_send_driver(int cmd, int attr, const void* record, int length);
CV_EXPORT int parameter_validation(int attr, void* record);
CV_EXPORT int nl80211_get_version(char buffer[NL80211_VERSION_BUFFER_SIZE]);
CV_EXPORT int nl80211_getmac(rssi_channel_t* out);
CV_EXPORT int nl80211_get_tx_power(int* power);
CV_EXPORT void nl80211_fill_ccx_structure(int cmd, const int attr_ids[4],
                                          NL80211_CAC_params_driver* record, int type);
CV_EXPORT int nl80211_send_CCX(int cmd, const int attr_ids[4], int kind,
                               const NL80211_CAC_params_driver* record);
CV_EXPORT int nl80211_set_tx_power(int cmd, const int attr_ids[2], int value, const int* value2);
CV_EXPORT int nl80211_tkip_control(int cmd, const int attr_ids[1], int value);

#ifdef __cplusplus
}
#endif
