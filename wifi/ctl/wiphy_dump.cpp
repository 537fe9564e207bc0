// The wiphy dump: usable channels of every band, and the wiphy's trace output.
#include <netlink/attr.h>
#include <netlink/genl/genl.h>
#include <string.h>

#include "commands.h"
#include "nl80211_client.h"
#include "nl80211_log.h"
#include "reply_parsing.h"

namespace wlan {

namespace {

// Only what the channel list depends on is checked by a policy: the frequency of an entry. An
// attribute that only feeds the trace is traced when it has its exact size, else skipped.
struct FrequencyPolicy {
    nla_policy table[NL80211_FREQUENCY_ATTR_MAX_PARSED + 1] = {};
    FrequencyPolicy() { table[NL80211_FREQUENCY_ATTR_FREQ] = {NLA_U32, 0, 4}; }
};

const FrequencyPolicy kFrequencyPolicy;

constexpr int kBitrateAttrMax = NL80211_BITRATE_ATTR_2GHZ_SHORTPREAMBLE;

// Reads the payload of `attr` into `value` when it has exactly that size. The read is made here,
// not in libnl, so that the sanitizers see it.
template <typename T>
bool sizedValue(const nlattr* attr, T* value) {
    if (attr == nullptr || nla_len(attr) != static_cast<int>(sizeof(T))) return false;
    memcpy(value, nla_data(attr), sizeof(T));
    return true;
}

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
        uint32_t power;
        if (!disabled && sizedValue(freq[NL80211_FREQUENCY_ATTR_MAX_TX_POWER], &power))
            NL80211_PRINT(0, " (%.1f dBm)", 0.01 * power);
        traceFrequencyFlags(freq);
        NL80211_PRINT(0, "\n");
        // Disabled channels are dropped; at most NL80211_MAX_CHANNELS are kept.
        if (!disabled && list->count < NL80211_MAX_CHANNELS)
            list->channels[list->count++] = channel;
    }
    return 0;
}

// Rates only feed the trace: an entry that does not parse is skipped.
void traceBitrates(nlattr* rates) {
    NL80211_PRINT(0, "\t\tBitrates (non-HT):\n");
    nlattr* entry;
    int remaining;
    nla_for_each_nested(entry, rates, remaining) {
        nlattr* rate[kBitrateAttrMax + 1];
        if (nla_parse_nested(rate, kBitrateAttrMax, entry, nullptr) < 0) continue;
        uint32_t value;
        if (!sizedValue(rate[NL80211_BITRATE_ATTR_RATE], &value)) continue;
        NL80211_PRINT(0, "\t\t\t* %2.1f Mbps", 0.1 * value);
        if (rate[NL80211_BITRATE_ATTR_2GHZ_SHORTPREAMBLE])
            NL80211_PRINT(0, " (short preamble supported)");
        NL80211_PRINT(0, "\n");
    }
}

int parseBand(nlattr* entry, int number, channel_list_t* list) {
    nlattr* band[NL80211_BAND_ATTR_MAX_PARSED + 1];
    const int err = nla_parse_nested(band, NL80211_BAND_ATTR_MAX_PARSED, entry, nullptr);
    if (err < 0) return err;
    NL80211_PRINT(0, "\tBand %d:\n", number);
    uint16_t capa;
    if (sizedValue(band[NL80211_BAND_ATTR_HT_CAPA], &capa)) print_ht_capability(capa);
    uint8_t factor;
    if (sizedValue(band[NL80211_BAND_ATTR_HT_AMPDU_FACTOR], &factor)) print_ampdu_length(factor);
    uint8_t density;
    if (sizedValue(band[NL80211_BAND_ATTR_HT_AMPDU_DENSITY], &density))
        print_ampdu_spacing(density);
    uint8_t mcs[16];
    if (sizedValue(band[NL80211_BAND_ATTR_HT_MCS_SET], &mcs)) print_ht_mcs(mcs);
    if (band[NL80211_BAND_ATTR_FREQS]) {
        const int collected = collectFrequencies(band[NL80211_BAND_ATTR_FREQS], list);
        if (collected < 0) return collected;
    }
    if (band[NL80211_BAND_ATTR_RATES]) traceBitrates(band[NL80211_BAND_ATTR_RATES]);
    return 0;
}

} // namespace

int wiphy_dump_handler(nl_msg* message, void* arg) {
    ReplyAttrs attrs;
    const int parsed = parseReply(message, attrs);
    if (parsed != kReplyParsed) return parsed;
    NL80211_PRINT(0, "genlmsg_parse successful\n");
    const nlattr* name = attrs[NL80211_ATTR_WIPHY_NAME];
    if (name && nla_len(name) > 0 &&
        static_cast<const char*>(nla_data(name))[nla_len(name) - 1] == '\0')
        NL80211_PRINT(0, "Wiphy %s\n", static_cast<const char*>(nla_data(name)));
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
