// The regulatory query and the channel list derived from its rules.
#include <netlink/attr.h>
#include <netlink/genl/genl.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "channels.h"
#include "commands.h"
#include "nl80211_client.h"
#include "nl80211_log.h"
#include "reply_parsing.h"

namespace wlan {

namespace {

// Typed as u32 for the three rule attributes the handler reads.
struct RulePolicy {
    nla_policy table[NL80211_REG_RULE_ATTR_MAX_PARSED + 1] = {};
    RulePolicy() {
        table[NL80211_ATTR_FREQ_RANGE_START] = {NLA_U32, 0, 4};
        table[NL80211_ATTR_FREQ_RANGE_END] = {NLA_U32, 0, 4};
        table[NL80211_ATTR_FREQ_RANGE_MAX_BW] = {NLA_U32, 0, 4};
    }
};
const RulePolicy kRulePolicy;

using RulesPtr = std::unique_ptr<reg_rules_t, decltype(&free)>;

// calloc zeroes the record, so unused rule slots have start_freq 0, which ends the list in
// channel_list_return. Returns null on failure.
RulesPtr allocateRules() {
    return RulesPtr(static_cast<reg_rules_t*>(calloc(1, sizeof(reg_rules_t))), &free);
}

// kHz to MHz; an absent attribute counts as 0.
uint32_t megahertz(const nlattr* attr) {
    return attr ? nla_get_u32(attr) / 1000 : 0;
}

} // namespace

// Rules are built in a heap record and copied to `arg` only after all of them parse, so any error
// return leaves `arg` unchanged. A missing country code gives -4000, missing rules give -1, and a
// bad rule gives -4001.
int reg_reply_handler(nl_msg* message, void* arg) {
    ReplyAttrs attrs;
    const int parsed = parseReply(message, attrs, "Parsse err %d\n");
    if (parsed != kReplyParsed) return parsed;
    RulesPtr work = allocateRules();
    if (work == nullptr) {
        NL80211_PRINT(1, "tmp_sta allocte is failed \n");
        return -1;
    }
    if (!attrs[NL80211_ATTR_REG_ALPHA2]) {
        NL80211_PRINT(1, "No alpha2\n");
        return NL80211_STATUS_SEND_FAILED;
    }
    // With the 4-byte field, at most 3 characters are kept.
    copyText(attrs[NL80211_ATTR_REG_ALPHA2], work->alpha2, sizeof(work->alpha2));
    if (!attrs[NL80211_ATTR_REG_RULES]) {
        NL80211_PRINT(1, "No reg rules\n");
        return -1;
    }
    nlattr* entry;
    int remaining;
    int i = 0;
    nla_for_each_nested(entry, attrs[NL80211_ATTR_REG_RULES], remaining) {
        // At most NL80211_MAX_REG_RULES rules are stored.
        if (i == NL80211_MAX_REG_RULES) break; // further rules are ignored
        nlattr* rule[NL80211_REG_RULE_ATTR_MAX_PARSED + 1];
        const int err =
                nla_parse_nested(rule, NL80211_REG_RULE_ATTR_MAX_PARSED, entry, kRulePolicy.table);
        if (err < 0) {
            NL80211_PRINT(1, "Parsse err %d\n", err);
            return NL80211_STATUS_FAILED;
        }
        work->start_freq[i] = megahertz(rule[NL80211_ATTR_FREQ_RANGE_START]);
        work->end_freq[i] = megahertz(rule[NL80211_ATTR_FREQ_RANGE_END]);
        work->max_bw[i] = megahertz(rule[NL80211_ATTR_FREQ_RANGE_MAX_BW]);
        ++i;
    }
    // Copies the whole record, so slots after the last rule stay zero.
    memcpy(arg, work.get(), sizeof(reg_rules_t));
    return NL_OK;
}

} // namespace wlan

int nl80211_get_countrycode(reg_rules_t* out) {
    return wlan::readRequest(wlan::command(wlan::Command::kRegulatory), out);
}

// Returns start plus the number of channels written, or 0 for a start below 1, a null out, or a
// failed query.
int channel_list_return(int* out, int start) {
    if (start < 1 || out == nullptr) return 0;
    wlan::RulesPtr rules = wlan::allocateRules();
    if (rules == nullptr) return 0;
    if (nl80211_get_countrycode(rules.get()) != NL80211_STATUS_SENT) {
        NL80211_PRINT(1, "Error in getting country in library\n");
        return 0;
    }
    int written = 0;
    for (int i = 0; i < NL80211_MAX_REG_RULES && rules->start_freq[i] != 0; ++i) {
        // Rules with a maximum bandwidth of 10 MHz contribute no channels.
        if (rules->max_bw[i] == 10) continue;
        // Example: a rule of 2402–2482 MHz looks up 2412 and 2472. An end of 5600 gives 5590,
        // which is looked up as 5600.
        const int last = static_cast<int>(rules->end_freq[i]) - 10;
        const uint8_t first = DBSearchFreq(static_cast<int>(rules->start_freq[i]) + 10);
        const uint8_t end = DBSearchFreq(last == 5590 ? 5600 : last);
        // 255 means a lookup failed, and the whole rule is skipped.
        if (first == 255 || end == 255) continue;
        // Both index bounds are inclusive.
        for (int index = first; index <= end; ++index)
            out[written++] = wlan::channelAt(index);
    }
    return start + written;
}
