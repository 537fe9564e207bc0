/*
 * Shared reply handling for the nl80211 handlers. Each handler first calls parseReply, which skips
 * messages of another family and checks attributes against one policy table. Only on kReplyParsed
 * does a handler read attributes. copyText moves a string attribute into a fixed buffer.
 */
#include "reply_parsing.h"

#include <netlink/genl/genl.h>
#include <string.h>

#include <algorithm>

#include "driver_params.h"
#include "nl80211_log.h"
#include "request.h"

namespace wlan {

namespace {

// What the handlers' results depend on: exact sizes for the scalars, NUL-terminated texts.
struct ReplyPolicy {
    // Indexed by attribute number 0..NL80211_ATTR_MAX_PARSED. Unlisted attributes are not
    // type-checked.
    nla_policy table[NL80211_ATTR_MAX_PARSED + 1] = {};
    ReplyPolicy() {
        table[NL80211_ATTR_STA_INFO] = {NLA_NESTED, 0, 0};
        table[NL80211_ATTR_WIPHY_BANDS] = {NLA_NESTED, 0, 0};
        table[NL80211_ATTR_REG_ALPHA2] = {NLA_STRING, 0, 0};
        table[NL80211_ATTR_REG_RULES] = {NLA_NESTED, 0, 0};
        table[NL80211_ATTR_WIPHY_TX_POWER_LEVEL] = {NLA_U32, 0, 4};
        table[DRV_ATTR_DRIVER_VERSION] = {NLA_STRING, 0, 0};
        table[DRV_ATTR_FW_VERSION] = {NLA_STRING, 0, 0};
        table[DRV_ATTR_OPER_FREQ] = {NLA_U32, 0, 4};
    }
};

const ReplyPolicy kReplyPolicy;

} // namespace

// For a non-family message it returns NL_OK, which the handlers pass straight back without
// touching `arg`. A parse error is logged at level 1 with errorFormat and returns -4001.
int parseReply(nl_msg* message, ReplyAttrs& attrs, const char* errorFormat) {
    if (!isFamilyMessage(message)) return NL_OK;
    const int err = genlmsg_parse(nlmsg_hdr(message), 0, attrs, NL80211_ATTR_MAX_PARSED,
                                  kReplyPolicy.table);
    if (err < 0) {
        NL80211_PRINT(1, errorFormat, err);
        return NL80211_STATUS_FAILED;
    }
    return kReplyParsed;
}

// Copies up to min(attribute length, size - 1) bytes, stopping at the first NUL, and always
// terminates. Example: size 20 with a 30-byte text keeps 19 characters. `size` must be at least 1.
void copyText(const nlattr* attr, char* out, size_t size) {
    const char* text = static_cast<const char*>(nla_data(attr));
    const size_t length = strnlen(text, std::min(static_cast<size_t>(nla_len(attr)), size - 1));
    memcpy(out, text, length);
    out[length] = '\0';
}

} // namespace wlan
