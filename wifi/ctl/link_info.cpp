// Requests about the link: signal, operating channel, transmit power, driver versions.
#include <netlink/attr.h>
#include <netlink/genl/genl.h>
#include <string.h>

#include "commands.h"
#include "driver_params.h"
#include "nl80211_client.h"
#include "nl80211_log.h"
#include "reply_parsing.h"

namespace wlan {

namespace {

// Only the signal attribute gets a type, u8. Other station-info attributes are not type-checked.
struct StationPolicy {
    nla_policy table[NL80211_STA_INFO_MAX_PARSED + 1] = {};
    StationPolicy() { table[NL80211_STA_INFO_SIGNAL] = {NLA_U8, 0, 1}; }
};
const StationPolicy kStationPolicy;

} // namespace

// Stores into the int at `arg` only when the reply carries a signal. Every other outcome after a
// successful parse leaves it unchanged and returns NL_SKIP.
int nlCallback_station(nl_msg* message, void* arg) {
    ReplyAttrs attrs;
    const int parsed = parseReply(message, attrs);
    // parseReply returns NL_OK for messages of another family and -4001 when parsing fails.
    if (parsed != kReplyParsed) return parsed;
    NL80211_PRINT(0, "genl_msg parse successful\n");
    if (!attrs[NL80211_ATTR_STA_INFO]) return NL_SKIP;

    nlattr* info[NL80211_STA_INFO_MAX_PARSED + 1];
    if (nla_parse_nested(info, NL80211_STA_INFO_MAX_PARSED, attrs[NL80211_ATTR_STA_INFO],
                         kStationPolicy.table) < 0) {
        NL80211_PRINT(1, "failed to parse nested attributes!\n");
        return NL_SKIP;
    }
    if (!info[NL80211_STA_INFO_SIGNAL]) {
        NL80211_PRINT(1, "Not able to read the station_info\n");
        return NL_SKIP;
    }
    int* rssi = static_cast<int*>(arg);
    *rssi = static_cast<int8_t>(nla_get_u8(info[NL80211_STA_INFO_SIGNAL]));
    NL80211_PRINT(0, "QVX_DEBUG : %s RSSI %d\n", "nlCallback_station", *rssi);
    return NL_SKIP;
}

// Writes only the channel field of the rssi_channel_t at `arg`, converted from the frequency in
// MHz. A reply without the attribute returns -4000 from the callback.
int oper_freq_reply_handler(nl_msg* message, void* arg) {
    ReplyAttrs attrs;
    const int parsed = parseReply(message, attrs);
    if (parsed != kReplyParsed) return parsed;
    if (!attrs[DRV_ATTR_OPER_FREQ]) {
        NL80211_PRINT(1, "No station information attribute detected\n");
        return NL80211_STATUS_SEND_FAILED;
    }
    static_cast<rssi_channel_t*>(arg)->channel =
            freq2channel(static_cast<int>(nla_get_u32(attrs[DRV_ATTR_OPER_FREQ])));
    return NL_SKIP;
}

int tx_power_reply_handler(nl_msg* message, void* arg) {
    ReplyAttrs attrs;
    const int parsed = parseReply(message, attrs);
    if (parsed != kReplyParsed) return parsed;
    NL80211_PRINT(0, "genl_msg parse successful\n");
    if (!attrs[NL80211_ATTR_WIPHY_TX_POWER_LEVEL]) {
        NL80211_PRINT(1, "Couldn't get the transmit power\n");
        return NL_SKIP;
    }
    // The low byte is the power in dBm.
    *static_cast<int*>(arg) =
            static_cast<int8_t>(nla_get_u32(attrs[NL80211_ATTR_WIPHY_TX_POWER_LEVEL]) & 0xff);
    return NL_SKIP;
}

// Both texts are required. Each is truncated to NL80211_VERSION_TEXT_SIZE - 1 characters plus a
// NUL, at offsets 0 and NL80211_VERSION_TEXT_SIZE of `arg`.
int version_reply_handler(nl_msg* message, void* arg) {
    ReplyAttrs attrs;
    const int parsed = parseReply(message, attrs, "Parsse err %d\n");
    if (parsed != kReplyParsed) return parsed;
    if (!attrs[DRV_ATTR_DRIVER_VERSION]) {
        NL80211_PRINT(1, "No driver version detected\n");
        return NL80211_STATUS_SEND_FAILED;
    }
    if (!attrs[DRV_ATTR_FW_VERSION]) {
        NL80211_PRINT(1, "No firmware version detected\n");
        return NL80211_STATUS_SEND_FAILED;
    }
    char* buffer = static_cast<char*>(arg);
    copyText(attrs[DRV_ATTR_DRIVER_VERSION], buffer, NL80211_VERSION_TEXT_SIZE);
    copyText(attrs[DRV_ATTR_FW_VERSION], buffer + NL80211_VERSION_TEXT_SIZE,
             NL80211_VERSION_TEXT_SIZE);
    return NL_SKIP;
}

} // namespace wlan

int nl80211_get_rssi(int* rssi) {
    return wlan::readRequest(wlan::command(wlan::Command::kStation), rssi);
}

// The RSSI request runs first, then the frequency request on the same record. A failing frequency
// status is returned; otherwise the RSSI status is returned. Example: RSSI fails with 2 and
// frequency returns 0, so 2 is returned.
int nl80211_getmac(rssi_channel_t* out) {
    const int result = nl80211_get_rssi(&out->rssi);
    NL80211_PRINT(0, "%s Entry\n", "nl80211_getmac");
    NL80211_PRINT(0, "%s CallBack Func Entry\n", "nl80211_getmac");
    const int frequency = wlan::readRequest(wlan::command(wlan::Command::kOperFreq), out);
    NL80211_PRINT(0, "%s Call Back Func Exit\n", "nl80211_getmac");
    return frequency != NL80211_STATUS_SENT ? frequency : result;
}

int nl80211_get_tx_power(int* power) {
    return wlan::readRequest(wlan::command(wlan::Command::kTxPower), power);
}

int nl80211_get_version(char buffer[NL80211_VERSION_BUFFER_SIZE]) {
    return wlan::readRequest(wlan::command(wlan::Command::kVersion), buffer);
}
