// The wiphy dump: usable channels of every band, and the wiphy's trace output.
#include <netlink/attr.h>
#include <netlink/genl/genl.h>

#include "commands.h"
#include "nl80211_client.h"
#include "nl80211_log.h"
#include "reply_parsing.h"

namespace wlan {

namespace {

struct BandPolicy {
    nla_policy table[NL80211_BAND_ATTR_MAX_PARSED + 1] = {};
    BandPolicy() {
        table[NL80211_BAND_ATTR_FREQS] = {NLA_NESTED, 0, 0};
        table[NL80211_BAND_ATTR_RATES] = {NLA_NESTED, 0, 0};
        table[NL80211_BAND_ATTR_HT_MCS_SET] = {NLA_UNSPEC, 16, 16};
        table[NL80211_BAND_ATTR_HT_CAPA] = {NLA_U16, 0, 2};
        table[NL80211_BAND_ATTR_HT_AMPDU_FACTOR] = {NLA_U8, 0, 1};
        table[NL80211_BAND_ATTR_HT_AMPDU_DENSITY] = {NLA_U8, 0, 1};
    }
};

struct FrequencyPolicy {
    nla_policy table[NL80211_FREQUENCY_ATTR_MAX_PARSED + 1] = {};
    FrequencyPolicy() {
        table[NL80211_FREQUENCY_ATTR_FREQ] = {NLA_U32, 0, 4};
        table[NL80211_FREQUENCY_ATTR_DISABLED] = {NLA_FLAG, 0, 0};
        table[NL80211_FREQUENCY_ATTR_PASSIVE_SCAN] = {NLA_FLAG, 0, 0};
        table[NL80211_FREQUENCY_ATTR_NO_IBSS] = {NLA_FLAG, 0, 0};
        table[NL80211_FREQUENCY_ATTR_RADAR] = {NLA_FLAG, 0, 0};
        table[NL80211_FREQUENCY_ATTR_MAX_TX_POWER] = {NLA_U32, 0, 4};
    }
};

constexpr int kBitrateAttrMax = NL80211_BITRATE_ATTR_2GHZ_SHORTPREAMBLE;
struct BitratePolicy {
    nla_policy table[kBitrateAttrMax + 1] = {};
    BitratePolicy() {
        table[NL80211_BITRATE_ATTR_RATE] = {NLA_U32, 0, 4};
        table[NL80211_BITRATE_ATTR_2GHZ_SHORTPREAMBLE] = {NLA_FLAG, 0, 0};
    }
};

const BandPolicy kBandPolicy;
const FrequencyPolicy kFrequencyPolicy;
const BitratePolicy kBitratePolicy;

// Traces the flag list of a frequency: " (" first, ", " between, ")" last.
void traceFrequencyFlags(nlattr* const* freq) {
    static constexpr struct {
        int attr;
        const char* text;
    } kFlags[] = {{NL80211_FREQUENCY_ATTR_PASSIVE_SCAN, "passive scanning"},
                  {NL80211_FREQUENCY_ATTR_NO_IBSS, "no IBSS"},
                  {NL80211_FREQUENCY_ATTR_RADAR, "radar detection"}};
    if (freq[NL80211_FREQUENCY_ATTR_DISABLED]) {
        NL80211_PRINT(0, " (%s)", "disabled");
        return;
    }
    const char* separator = " (";
    for (const auto& flag : kFlags) {
        if (!freq[flag.attr]) continue;
        NL80211_PRINT(0, "%s%s", separator, flag.text);
        separator = ", ";
    }
    if (separator[0] == ',') NL80211_PRINT(0, ")");
}

// Appends the usable channels of one band's frequency list to `list`: 0 or a parse error.
int collectFrequencies(nlattr* freqs, channel_list_t* list) {
    NL80211_PRINT(0, "\t\tFrequencies:\n");
    nlattr* entry;
    int remaining;
    nla_for_each_nested(entry, freqs, remaining) {
        nlattr* freq[NL80211_FREQUENCY_ATTR_MAX_PARSED + 1];
        const int err = nla_parse_nested(freq, NL80211_FREQUENCY_ATTR_MAX_PARSED, entry,
                                         kFrequencyPolicy.table);
        if (err < 0) return err;
        if (!freq[NL80211_FREQUENCY_ATTR_FREQ]) continue;
        const int mhz = static_cast<int>(nla_get_u32(freq[NL80211_FREQUENCY_ATTR_FREQ]));
        const int channel = ieee80211_frequency_to_channel(mhz);
        NL80211_PRINT(0, "\t\t\t* %d MHz [%d]", mhz, channel);
        const bool disabled = freq[NL80211_FREQUENCY_ATTR_DISABLED] != nullptr;
        if (!disabled && freq[NL80211_FREQUENCY_ATTR_MAX_TX_POWER]) {
            NL80211_PRINT(0, " (%.1f dBm)",
                          0.01 * nla_get_u32(freq[NL80211_FREQUENCY_ATTR_MAX_TX_POWER]));
        }
        traceFrequencyFlags(freq);
        NL80211_PRINT(0, "\n");
        // Disabled channels are dropped; at most NL80211_MAX_CHANNELS are kept.
        if (!disabled && list->count < NL80211_MAX_CHANNELS)
            list->channels[list->count++] = channel;
    }
    return 0;
}

int traceBitrates(nlattr* rates) {
    NL80211_PRINT(0, "\t\tBitrates (non-HT):\n");
    nlattr* entry;
    int remaining;
    nla_for_each_nested(entry, rates, remaining) {
        nlattr* rate[kBitrateAttrMax + 1];
        const int err = nla_parse_nested(rate, kBitrateAttrMax, entry, kBitratePolicy.table);
        if (err < 0) return err;
        if (!rate[NL80211_BITRATE_ATTR_RATE]) continue;
        NL80211_PRINT(0, "\t\t\t* %2.1f Mbps", 0.1 * nla_get_u32(rate[NL80211_BITRATE_ATTR_RATE]));
        if (rate[NL80211_BITRATE_ATTR_2GHZ_SHORTPREAMBLE])
            NL80211_PRINT(0, " (short preamble supported)");
        NL80211_PRINT(0, "\n");
    }
    return 0;
}

int parseBand(nlattr* entry, int number, channel_list_t* list) {
    nlattr* band[NL80211_BAND_ATTR_MAX_PARSED + 1];
    int err = nla_parse_nested(band, NL80211_BAND_ATTR_MAX_PARSED, entry, kBandPolicy.table);
    if (err < 0) return err;
    NL80211_PRINT(0, "\tBand %d:\n", number);
    if (band[NL80211_BAND_ATTR_HT_CAPA])
        print_ht_capability(nla_get_u16(band[NL80211_BAND_ATTR_HT_CAPA]));
    if (band[NL80211_BAND_ATTR_HT_AMPDU_FACTOR])
        print_ampdu_length(nla_get_u8(band[NL80211_BAND_ATTR_HT_AMPDU_FACTOR]));
    if (band[NL80211_BAND_ATTR_HT_AMPDU_DENSITY])
        print_ampdu_spacing(nla_get_u8(band[NL80211_BAND_ATTR_HT_AMPDU_DENSITY]));
    if (band[NL80211_BAND_ATTR_HT_MCS_SET])
        print_ht_mcs(static_cast<const uint8_t*>(nla_data(band[NL80211_BAND_ATTR_HT_MCS_SET])));
    if (band[NL80211_BAND_ATTR_FREQS]) {
        err = collectFrequencies(band[NL80211_BAND_ATTR_FREQS], list);
        if (err < 0) return err;
    }
    if (band[NL80211_BAND_ATTR_RATES]) return traceBitrates(band[NL80211_BAND_ATTR_RATES]);
    return 0;
}

} // namespace

int wiphy_dump_handler(nl_msg* message, void* arg) {
    ReplyAttrs attrs;
    const int parsed = parseReply(message, attrs);
    if (parsed != kReplyParsed) return parsed;
    NL80211_PRINT(0, "genlmsg_parse successful\n");
    if (attrs[NL80211_ATTR_WIPHY_NAME])
        NL80211_PRINT(0, "Wiphy %s\n", nla_get_string(attrs[NL80211_ATTR_WIPHY_NAME]));
    if (!attrs[NL80211_ATTR_WIPHY_BANDS]) return NL_SKIP;

    // The caller's record changes only once the whole reply parsed.
    auto* list = static_cast<channel_list_t*>(arg);
    channel_list_t work = *list;
    if (work.count < 0) work.count = 0;
    if (work.count > NL80211_MAX_CHANNELS) work.count = NL80211_MAX_CHANNELS;
    nlattr* band;
    int remaining;
    int number = 1;
    nla_for_each_nested(band, attrs[NL80211_ATTR_WIPHY_BANDS], remaining) {
        const int err = parseBand(band, number++, &work);
        if (err < 0) {
            NL80211_PRINT(1, "Parse err %d\n", err);
            return NL80211_STATUS_FAILED;
        }
    }
    *list = work;
    return NL_SKIP;
}

} // namespace wlan

int nl80211_get_channels(channel_list_t* list) {
    return wlan::readRequest(wlan::command(wlan::Command::kWiphyDump), list);
}
