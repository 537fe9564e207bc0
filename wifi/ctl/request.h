// The request skeleton: one connection per request, under one process-wide lock from open to
// close, so requests from two threads never share or close each other's connection.
#pragma once

#include <netlink/handlers.h>
#include <stdint.h>

struct nl_msg;

namespace wlan {

// Adds the command's own attributes after NL80211_ATTR_IFINDEX: 0, or the status the request
// then ends with (nothing is sent).
using AttrBuilder = int (*)(nl_msg* message, const void* args);

// One row of the command table.
struct Nl80211Command {
    uint8_t command;
    int flags;                   // NLM_F_DUMP for the wiphy dump, else 0
    AttrBuilder build;           // null: the interface index only
    nl_recvmsg_msg_cb_t handler; // reply parser; null: the answer goes to libnl's own handlers
};

enum class RequestStage { kOpen, kHeader, kAttributes, kSend, kHandler, kAnswer, kDone };

// Where a request stopped, and the value of that step (init status, builder status, send or
// receive result, byte count when done).
struct RequestResult {
    RequestStage stage;
    int value;
};

// Opens a connection, puts the header and attributes, sends, then with a handler installs it
// (it sees every incoming message, with `reply` as its argument) and runs the reply loop once,
// its result not examined; without one reads the answer once (an error answer fails). Closes.
RequestResult runRequest(const Nl80211Command& command, const void* args, void* reply);

// The standard requests' status: 0 after the reply loop, -4001 when the connection or the header
// fails, -4000 when sending or installing the handler fails (each logged).
int readRequest(const Nl80211Command& command, void* reply);

// The driver commands' status: 0 once sent and answered, the send or answer error, 32 when the
// header fails, the builder's status, -4001 when the connection fails (each logged).
int sendDriverCommand(const Nl80211Command& command, const void* args);

// The resolved family id of the current connection (0 when closed).
int familyId();

// Helpers for handlers: is the message one of the resolved family (else it goes on to libnl).
bool isFamilyMessage(nl_msg* message);

} // namespace wlan
