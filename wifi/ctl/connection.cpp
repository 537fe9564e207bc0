// The connection of the current request: socket, request message, record copy, family id.
#include <netlink/data.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/socket.h>

#include "cv/netlink.h"
#include "nl80211_client.h"
#include "nl80211_log.h"
#include "request.h"

// Guarded by the request lock (request.cpp) while a request runs.
struct nl_sock* sk = nullptr;
// This is the request message allocated by init_nl80211cmd and freed by deinit_nl80211cmd.
struct nl_msg* msg = nullptr;
// This holds the record copy made by addRecordCopy. It is freed only by deinit_nl80211cmd.
struct nl_data* data = nullptr;

namespace {
// This is resolved by init_nl80211cmd and reset to 0 by deinit_nl80211cmd. wlan::familyId()
// reports it.
int nl80211_family_id = 0;

// Tearing down here means a failed init leaves sk, msg and data null and the family id at 0 before
// the status is returned.
int failInit(int status) {
    NL80211_PRINT(0, "msg deinit \n");
    deinit_nl80211cmd();
    return status;
}
} // namespace

namespace wlan {
int familyId() {
    return nl80211_family_id;
}
} // namespace wlan

// The steps run in this order: socket, connect, family lookup, message. Each later step needs the
// socket from the first, and any failure undoes all earlier steps.
int init_nl80211cmd(void) {
    sk = nl_socket_alloc();
    if (sk == nullptr) {
        NL80211_PRINT(1, "bad nl_socket_alloc\n");
        return failInit(NL80211_STATUS_NO_SOCKET);
    }
    if (cv_genl_connect(sk) < 0) {
        NL80211_PRINT(1, "net link is not connected\n");
        return failInit(NL80211_STATUS_NOT_CONNECTED);
    }
    NL80211_PRINT(0, "net link is connected successfully\n");

    nl80211_family_id = genl_ctrl_resolve(sk, "nl80211");
    // genl_ctrl_resolve returns a negative error on failure. Zero is treated as not found as well.
    if (nl80211_family_id <= 0) {
        NL80211_PRINT(1, "Not able to find the driver ID\n");
        return failInit(NL80211_STATUS_NO_FAMILY);
    }
    NL80211_PRINT(0, "able to find the driver ID\n");

    msg = nlmsg_alloc();
    if (msg == nullptr) {
        NL80211_PRINT(1, "msg not allocated successfully\n");
        return failInit(NL80211_STATUS_NO_MESSAGE);
    }
    NL80211_PRINT(0, "msg allocated successfully\n");
    return NL80211_STATUS_OPEN;
}

// Each pointer is freed only when set and is then cleared, so a second call finds nothing to free.
// The socket is closed before it is freed.
void deinit_nl80211cmd(void) {
    if (msg != nullptr) nlmsg_free(msg);
    if (data != nullptr) nl_data_free(data);
    if (sk != nullptr) {
        nl_close(sk);
        nl_socket_free(sk);
    }
    msg = nullptr;
    data = nullptr;
    sk = nullptr;
    nl80211_family_id = 0;
}
