/*
 * Runs one nl80211 request per call: runRequest takes the process-wide lock, opens a connection,
 * has exchangeLocked put the header, interface index and command attributes, send and read the
 * answer, then closes before unlocking. readRequest and sendDriverCommand differ only in how each
 * stopping stage becomes a status and a log line. The connection lives in the shared sk and msg,
 * so every use of them between open and close holds gRequestMutex.
 */
#include "request.h"

#include <net/if.h>
#include <netlink/attr.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/socket.h>

#include <mutex>

#include "nl80211_client.h"
#include "nl80211_log.h"

namespace wlan {

namespace {

std::mutex gRequestMutex; // held by each request from open to close

// Sends and receives on the current connection (called with the request lock held).
RequestResult exchangeLocked(const Nl80211Command& command, const void* args, void* reply,
                             uint32_t ifindex) {
    // The header carries the family id resolved at open, so this must run after init_nl80211cmd; a
    // null return stops the request with value 0.
    if (genlmsg_put(msg, NL_AUTO_PORT, NL_AUTO_SEQ, familyId(), 0, command.flags, command.command,
                    0) == nullptr) {
        return {RequestStage::kHeader, 0};
    }
    if (nla_put_u32(msg, NL80211_ATTR_IFINDEX, ifindex) < 0)
        return {RequestStage::kAttributes, NL80211_STATUS_SEND_FAILED};
    if (command.build != nullptr) {
        const int status = command.build(msg, args);
        if (status != 0) return {RequestStage::kAttributes, status};
    }

    const int sent = nl_send_auto_complete(sk, msg);
    // nl_send_auto_complete answers the bytes sent or a negative libnl error; zero bytes also
    // counts as a failed send.
    if (sent <= 0) return {RequestStage::kSend, sent};

    if (command.handler == nullptr) {
        // Without a handler, libnl's default callbacks read the answer, so an error
        // acknowledgement comes back negative and stops at kAnswer.
        const int answer = nl_recvmsgs_default(sk);
        if (answer < 0) return {RequestStage::kAnswer, answer};
        return {RequestStage::kDone, sent};
    }
    // The handler is installed on this request's own socket, which is closed at the end of the
    // request, so the handler and its reply pointer do not reach a later request.
    const int installed =
            nl_socket_modify_cb(sk, NL_CB_MSG_IN, NL_CB_CUSTOM, command.handler, reply);
    if (installed < 0) return {RequestStage::kHandler, installed};
    // A handler's negative status only ends the loop.
    nl_recvmsgs_default(sk);
    return {RequestStage::kDone, sent};
}

} // namespace

RequestResult runRequest(const Nl80211Command& command, const void* args, void* reply) {
    const uint32_t ifindex = if_nametoindex("wlan0");
    std::lock_guard<std::mutex> lock(gRequestMutex);
    const int opened = init_nl80211cmd();
    if (opened != NL80211_STATUS_OPEN) return {RequestStage::kOpen, opened};
    const RequestResult result = exchangeLocked(command, args, reply, ifindex);
    // Closes on every outcome of the exchange, so no connection outlives the lock; the tests
    // expect sk to be null afterwards.
    deinit_nl80211cmd();
    return result;
}

int readRequest(const Nl80211Command& command, void* reply) {
    const RequestResult result = runRequest(command, nullptr, reply);
    // Each stage maps to one status. For example, a failed send gives kSend and -4000, while a
    // finished exchange logs the byte count and answers 0.
    switch (result.stage) {
        case RequestStage::kOpen:
            NL80211_PRINT(1, "Failed to initialize netlink socket\n");
            return NL80211_STATUS_FAILED;
        case RequestStage::kHeader:
            NL80211_PRINT(1, "genl netlink message is failed\n");
            return NL80211_STATUS_FAILED;
        case RequestStage::kAttributes:
            // This is the builder's own status, or -4000 when the interface index did not fit in
            // the message.
            return result.value;
        case RequestStage::kSend:
        case RequestStage::kAnswer:
            NL80211_PRINT(1, "Error in sending message to the kernel and error code is %d\n",
                          result.value);
            return NL80211_STATUS_SEND_FAILED;
        case RequestStage::kHandler:
            NL80211_PRINT(1, "Error: nl_socket_modify_cb funtion %d\n", result.value);
            return NL80211_STATUS_SEND_FAILED;
        case RequestStage::kDone:
            break;
    }
    NL80211_PRINT(0, "Successfully sent message to the kernel and return is %d\n", result.value);
    return NL80211_STATUS_SENT;
}

int sendDriverCommand(const Nl80211Command& command, const void* args) {
    const RequestResult result = runRequest(command, args, nullptr);
    switch (result.stage) {
        case RequestStage::kOpen:
            NL80211_PRINT(1, "Failed to initialize netlink socket\n");
            return NL80211_STATUS_FAILED;
        case RequestStage::kHeader:
            NL80211_PRINT(1, "genl netlink message is failed\n");
            // Unlike readRequest, a header failure here has a status of its own.
            return NL80211_STATUS_NO_HEADER;
        case RequestStage::kAttributes:
            return result.value;
        case RequestStage::kSend:
        case RequestStage::kAnswer:
        case RequestStage::kHandler:
            NL80211_PRINT(1, "NEGATIVE : returns negative error code is %d\n", result.value);
            // The raw libnl value is passed through, not a client status.
            return result.value;
        case RequestStage::kDone:
            break;
    }
    NL80211_PRINT(0, "POSITIVE : return number of characters sent is %d\n", result.value);
    return NL80211_STATUS_SENT;
}

// Compares the message type with the family id of the open connection; libnl's control messages
// carry their own types, so they answer false.
bool isFamilyMessage(nl_msg* message) {
    return nlmsg_hdr(message)->nlmsg_type == familyId();
}

} // namespace wlan

void nl80211_get(void) {
    std::lock_guard<std::mutex> lock(wlan::gRequestMutex);
    // A failed open returns silently, with nothing sent.
    if (init_nl80211cmd() != NL80211_STATUS_OPEN) return;
    // Only what is already pending: nothing is after init, and a blocking receive would wait
    // for a message nobody sends.
    if (nl_socket_set_nonblocking(sk) == 0) nl_recvmsgs_default(sk);
    deinit_nl80211cmd();
}
