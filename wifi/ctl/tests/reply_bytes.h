// Reply handlers driven with raw bytes, for the tests and the fuzz targets (never shipped).
#pragma once

#include <netlink/handlers.h>
#include <stddef.h>
#include <stdint.h>

namespace wlantest {

// Runs `handler` on one reply given as bytes, as the reply loop would: its status, or
// -NLE_MSG_TOOSHORT when the bytes hold no whole netlink message. The message must carry the
// resolved family's id (0 while no connection is open).
int handleReplyBytes(nl_recvmsg_msg_cb_t handler, const uint8_t* bytes, size_t size, void* buffer);

} // namespace wlantest
