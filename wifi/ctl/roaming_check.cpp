// The check of a roaming record before it is sent; parses its channel text.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "nl80211_client.h"
#include "nl80211_log.h"
#include "param_checks.h"

namespace wlan {

namespace {

// hardFail answers this instead of -4000, so a negative stickiness or scan interval can be told
// apart from a value that is merely out of range.
constexpr int kHardFailure = NL80211_STATUS_FAILED;

// Logs the status message of `code`, then answers -4000, the ordinary rejection of a record.
int fail(int code) {
    nl80211_validation(code);
    return NL80211_STATUS_SEND_FAILED;
}

int hardFail(int code) {
    nl80211_validation(code);
    return kHardFailure;
}

// The leading decimal number of a piece (0 when none); out of range lands outside the table.
int32_t channelNumber(const char* piece) {
    // strtol reads the leading digits after any blanks: "36" and "36x" give 36, and "x" gives 0,
    // which the channel table refuses. The clamps keep a huge number huge where long is wider than
    // int32, instead of letting it be truncated.
    const long value = strtol(piece, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Splits the channel text (cut in place) into the record: the first 100 pieces count.
void parseChannels(roaming_params_t& record) {
    // The count is reset first, so a record with no text, or with only commas, ends with zero
    // channels.
    record.channel_count = 0;
    if (record.channel_string != nullptr) {
        char* save = nullptr;
        // strtok_r writes NULs over the commas inside channel_string and skips empty pieces, so
        // "1,,6" gives 1 and 6. Pieces past ROAMING_MAX_CHANNELS are dropped without a log line.
        for (char* piece = strtok_r(record.channel_string, ",", &save);
             piece != nullptr && record.channel_count < ROAMING_MAX_CHANNELS;
             piece = strtok_r(nullptr, ",", &save)) {
            NL80211_PRINT(0, "%s\n", piece);
            record.channels[record.channel_count++] = channelNumber(piece);
        }
    }
    NL80211_PRINT(0, "The number of channels selected %d\n ", record.channel_count);
}

// 0 when every channel is in the table, else -4000 (the first unknown one logged).
int checkChannels(const roaming_params_t& record) {
    // Only the first channel_count entries are checked; with none, the loop logs success and
    // answers 0.
    for (int i = 0; i < record.channel_count; ++i) {
        const int channel = record.channels[i];
        if (search_list_of_channels(channel) != 0) {
            NL80211_PRINT(1, "Element not found in the channel list \n");
            nl80211_validation(-2001);
            return NL80211_STATUS_SEND_FAILED;
        }
        // This is only a log split: 1..14 counts as 2.4 GHz, and any other channel in the table
        // counts as 5 GHz.
        if (channel <= 14) {
            NL80211_PRINT(0, "The channel selected in 2.4GHz band is %d\n", channel);
        } else {
            NL80211_PRINT(0, "The channel selected in 5GHz band is %d\n", channel);
        }
    }
    nl80211_validation(-1001);
    return 0;
}

int checkStickiness(int32_t stickiness) {
    // Accepts 0, 5, ..., 25. For example, -5 answers -4001, while 30 and 7 answer -4000.
    nl80211_validation(-1012);
    if (stickiness < 0) return hardFail(-3000);
    if (stickiness > 25) return fail(-2000);
    if (stickiness % 5 != 0) {
        NL80211_PRINT(1, "The AP stickiness value is not in steps of 5 sec\n");
        return fail(-2000);
    }
    NL80211_PRINT(0, "The AP stickiness duration selected %d second.\n", stickiness);
    nl80211_validation(-1000);
    return 0;
}

int checkScanInterval(int32_t interval) {
    nl80211_validation(-1014);
    // Only 5, 10 or 15 pass. A negative interval is logged as -3002 and answers -4001; any other
    // value is logged as -2003 and answers -4000.
    if (interval == 5 || interval == 10 || interval == 15) {
        NL80211_PRINT(0, "The selected scan interval is %d second\n", interval);
        nl80211_validation(-1002);
        return 0;
    }
    return interval < 0 ? hardFail(-3002) : fail(-2003);
}

int checkRssiLevel(int32_t level) {
    nl80211_validation(-1033);
    // Unsigned wraparound makes the range a single compare: -60 becomes 35 and passes, -100 wraps
    // to a huge value, and -50 becomes 45; both of the last two are refused.
    if (static_cast<uint32_t>(level) + 95u > 40) return fail(-2036); // -95..-55 only
    // The C++ remainder keeps the sign, so -57 % 5 is -2 and is refused, while -60 passes.
    if (level % 5 != 0) {
        NL80211_PRINT(1, "The RSSI level entered is not the steps of 5\n");
        return fail(-2004);
    }
    NL80211_PRINT(0, "The selected rssi level %ddBm\n", level);
    nl80211_validation(-1003);
    return 0;
}

int checkRssiDifference(uint32_t difference) {
    nl80211_validation(-1035);
    // The parameter is unsigned, so a negative number arrives huge and fails the range check;
    // 5..25 in steps of 5 pass.
    if (difference < 5 || difference > 25) return fail(-2038);
    if (difference % 5 != 0) {
        NL80211_PRINT(1, "The RSSI difference entered is not the steps of 5 \n");
        return fail(-2038);
    }
    NL80211_PRINT(0, "The selected RSSI difference %ddBm\n", static_cast<int>(difference));
    nl80211_validation(-1036);
    return 0;
}

int checkDataRate(uint32_t rate) {
    nl80211_validation(-1016);
    if (rate > 4) return fail(-2005);
    nl80211_validation(-1004);
    return 0;
}

int checkTxRetry(int32_t retries) {
    nl80211_validation(-1017);
    if (retries < 10 || retries > 15) return fail(-2006);
    NL80211_PRINT(0, "The selected number of Tx retries %d Retries\n", retries);
    nl80211_validation(-1005);
    return 0;
}

} // namespace

// Checks each field whose bit is set in flags, in a fixed order, and logs a selected or
// not-selected message for every bit. The first failing field other than the channel list answers
// at once. A bad channel list only wins if every later check passes: an unknown channel plus a
// negative stickiness answers -4001, because stickiness is checked first.
int checkRoamingParams(roaming_params_t& record) {
    const uint32_t flags = record.flags;
    // The bounds are a numeric compare, so 0 or any value above ROAM_ALL_FLAGS is refused before
    // any field is looked at.
    if (flags < 1 || flags > ROAM_ALL_FLAGS) return fail(-2032);
    nl80211_validation(-1011);

    int result;
    if (flags & ROAM_STICKINESS) {
        if ((result = checkStickiness(record.stickiness)) != 0) return result;
    } else {
        nl80211_validation(-2012);
    }
    if (flags & ROAM_SCAN_INTERVAL) {
        if ((result = checkScanInterval(record.scan_interval)) != 0) return result;
    } else {
        nl80211_validation(-2014);
    }

    // Reports an empty channel list whenever there is no text, even when the channel-list bit is
    // clear.
    if (record.channel_string == nullptr) {
        NL80211_PRINT(0, "The value of channel when no channel is selected = %d\n ",
                      record.channels[0]);
        nl80211_validation(-1007);
    }
    // A bad channel list does not stop the later checks; it fails the record at the end.
    int channels = 0;
    if (flags & ROAM_CHANNEL_LIST) {
        nl80211_validation(-1013);
        // Parsing comes before checking, so channel_count and channels reflect the text even when
        // the record is later refused.
        parseChannels(record);
        channels = checkChannels(record);
    } else {
        nl80211_validation(-2013);
    }

    if (flags & ROAM_RSSI_LEVEL) {
        if ((result = checkRssiLevel(record.rssi_level)) != 0) return result;
    } else {
        nl80211_validation(-2035);
    }
    if (flags & ROAM_RSSI_DIFFERENCE) {
        if ((result = checkRssiDifference(record.rssi_difference)) != 0) return result;
    } else {
        nl80211_validation(-2037);
    }
    if (flags & ROAM_DATA_RATE) {
        if ((result = checkDataRate(record.data_rate)) != 0) return result;
    } else {
        nl80211_validation(-2016);
    }
    if (flags & ROAM_TX_RETRY) {
        if ((result = checkTxRetry(record.tx_retry)) != 0) return result;
    } else {
        nl80211_validation(-2017);
    }
    if (flags & ROAM_CCX_ENABLE) {
        nl80211_validation(-1042);
        NL80211_PRINT(0, "The selected value for enable/disable CCX feature is %d",
                      record.ccx_enable);
        nl80211_validation(-1043);
    } else {
        nl80211_validation(-2044);
    }
    if (flags & ROAM_TKIP_ENABLE) {
        nl80211_validation(-1044);
        NL80211_PRINT(0, "The selected value for enable/disable TKIP feature is %d",
                      record.tkip_enable);
        nl80211_validation(-1045);
    } else {
        nl80211_validation(-2046);
    }
    // This is 0 unless the channel list failed.
    return channels;
}

} // namespace wlan
