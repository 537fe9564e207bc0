// Test hook of cv/netlink.h: a fake generic-netlink peer registered in the process answers every
// socket connected through cv_genl_connect. libnl's send and receive overrides carry the
// datagrams, so what libnl builds reaches the peer as bytes and its answers take libnl's own
// receive path (sequence check, ACK, DONE, callbacks). The socket gets a descriptor of its own,
// an unbound routing-netlink socket (the one kind the ARM emulator creates) that carries
// nothing: its blocking mode can be set, and a receive honours it.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>
#include "cv/export.h"

namespace cv {

class CV_EXPORT FakeNetlinkPeer {
  public:
    using Datagram = std::vector<uint8_t>;

    FakeNetlinkPeer() = default;
    virtual ~FakeNetlinkPeer() = default;
    FakeNetlinkPeer(const FakeNetlinkPeer&) = delete;
    FakeNetlinkPeer& operator=(const FakeNetlinkPeer&) = delete;

    // Answers a connect: 0, or a negative libnl error that cv_genl_connect returns.
    virtual int connect() { return 0; }

    // Takes one datagram sent on a connected socket; returns the datagrams the socket then
    // receives, in order (each read by one receive call).
    virtual std::vector<Datagram> request(const Datagram& datagram) = 0;

    // A receive on a socket in blocking mode found nothing pending: the kernel would wait there
    // for a message that never comes. The receive then answers as on a non-blocking socket.
    virtual void receiveWouldBlock() {}
};

// Routes every later cv_genl_connect of the process to `peer` (null: to the kernel again).
CV_EXPORT void registerFakeNetlinkPeer(std::shared_ptr<FakeNetlinkPeer> peer);

} // namespace cv
