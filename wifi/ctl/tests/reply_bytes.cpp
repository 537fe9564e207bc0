/*
 * Runs a libnl reply handler on raw bytes: the header's length is checked against the bytes given,
 * the message is copied into 4-byte-aligned storage and converted, and the handler's status is
 * returned.
 */
#include "reply_bytes.h"

#include <netlink/errno.h>
#include <netlink/msg.h>
#include <string.h>

#include <vector>

namespace wlantest {

int handleReplyBytes(nl_recvmsg_msg_cb_t handler, const uint8_t* bytes, size_t size, void* buffer) {
    nlmsghdr header;
    if (size < sizeof(header)) return -NLE_MSG_TOOSHORT;
    memcpy(&header, bytes, sizeof(header));
    // A 15-byte input already fails the first test; a header claiming more bytes than size fails
    // here.
    if (header.nlmsg_len < sizeof(header) || header.nlmsg_len > size) return -NLE_MSG_TOOSHORT;
    // nlmsg_convert copies nlmsg_len bytes from an aligned header.
    std::vector<uint32_t> aligned((header.nlmsg_len + 3) / 4);
    memcpy(aligned.data(), bytes, header.nlmsg_len);
    nl_msg* message = nlmsg_convert(reinterpret_cast<nlmsghdr*>(aligned.data()));
    if (message == nullptr) return -NLE_NOMEM;
    const int status = handler(message, buffer);
    nlmsg_free(message);
    return status;
}

} // namespace wlantest
