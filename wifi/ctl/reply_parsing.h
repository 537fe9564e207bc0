// What the reply handlers share: the policies replies are parsed against, and the handlers the
// command table names. Replies are outside input: only attributes checked by a policy are read.
#pragma once

#include <netlink/attr.h>
#include <netlink/handlers.h>
#include <netlink/msg.h>
#include <stddef.h>
#include <stdint.h>

#include "nl80211_client.h"

namespace wlan {

// Attributes 0..278 of a reply of the resolved family, checked against the reply policy.
using ReplyAttrs = nlattr * [NL80211_ATTR_MAX_PARSED + 1];

// What parseReply answers when the handler may read `attrs`.
constexpr int kReplyParsed = 1000;

// Parses a reply into `attrs`. Answers kReplyParsed, or what the handler returns at once: NL_OK
// for a message not of the resolved family (ACK, error and DONE go on to libnl), -4001 for one
// that does not parse (logged with `errorFormat`, which takes the libnl error).
int parseReply(nl_msg* message, ReplyAttrs& attrs, const char* errorFormat = "Parse err %d\n");

// Copies the text of `attr` into `out`, cut to `size` - 1 bytes and NUL-terminated.
void copyText(const nlattr* attr, char* out, size_t size);

// Reply handlers (NL_SKIP once a message was handled; libnl's own messages go on with NL_OK).
int wiphy_dump_handler(nl_msg* message, void* list);
int nlCallback_station(nl_msg* message, void* rssi);
int reg_reply_handler(nl_msg* message, void* rules);
int version_reply_handler(nl_msg* message, void* buffer);
int oper_freq_reply_handler(nl_msg* message, void* rssi_channel);
int tx_power_reply_handler(nl_msg* message, void* power);

} // namespace wlan
