/*
 * Routes libnl sockets to a registered FakeNetlinkPeer instead of the kernel. cv_genl_connect
 * reads gPeer; without one it refuses when devicePath("") is non-empty and otherwise calls
 * genl_connect. With a peer it gives the socket a real NETLINK_ROUTE descriptor, swaps the
 * socket's send and receive callbacks for fakeSend and fakeReceive, and records a Session keyed by
 * the socket's address. fakeSend passes each message to the peer and queues its answers in that
 * session, and fakeReceive hands them out one per call. gMutex guards gPeer and gSessions and is
 * released around every call into the peer.
 */
#include "cv/netlink.h"

#include <fcntl.h>
#include <linux/netlink.h>
#include <netlink/errno.h>
#include <netlink/genl/genl.h>
#include <netlink/handlers.h>
#include <netlink/msg.h>
#include <netlink/socket.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <mutex>

#include "cv/device_root.h"
#include "cv/export.h"
#include "cv/fake_netlink.h"

namespace cv {

namespace {

// One connected socket: its peer and the datagrams waiting to be received.
struct Session {
    std::shared_ptr<FakeNetlinkPeer> peer;
    std::deque<FakeNetlinkPeer::Datagram> pending;
};

std::mutex gMutex;
std::shared_ptr<FakeNetlinkPeer> gPeer; // guarded by gMutex
// Guarded by gMutex. A socket's entry is replaced when a socket at the same address connects.
std::map<const nl_sock*, Session> gSessions;

// Copies the message as one datagram of nlmsg_len bytes. It answers the request's length as the
// number of bytes sent, or -NLE_BAD_SOCK when the socket has no session.
int fakeSend(nl_sock* sk, nl_msg* msg) {
    const nlmsghdr* header = nlmsg_hdr(msg);
    const auto* bytes = reinterpret_cast<const uint8_t*>(header);
    const FakeNetlinkPeer::Datagram datagram(bytes, bytes + header->nlmsg_len);

    std::shared_ptr<FakeNetlinkPeer> peer;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto session = gSessions.find(sk);
        if (session == gSessions.end()) return -NLE_BAD_SOCK;
        peer = session->second.peer;
    }
    // Called without gMutex held, so the peer may call registerFakeNetlinkPeer or cv_genl_connect
    // without deadlocking on the non-recursive mutex.
    std::vector<FakeNetlinkPeer::Datagram> answers = peer->request(datagram);
    std::lock_guard<std::mutex> lock(gMutex);
    // Looked up again because the session may have been cleared or replaced while the peer ran;
    // the answers are then dropped.
    auto session = gSessions.find(sk);
    if (session == gSessions.end()) return -NLE_BAD_SOCK;
    for (auto& answer : answers)
        session->second.pending.push_back(std::move(answer));
    return static_cast<int>(datagram.size());
}

// With an empty queue, a non-blocking descriptor gets -NLE_AGAIN at once. A blocking one gets
// -NLE_AGAIN as well, after the peer is told through receiveWouldBlock outside the lock, so this
// never waits.
int fakeReceive(nl_sock* sk, sockaddr_nl* from, unsigned char** buffer, ucred**) {
    FakeNetlinkPeer::Datagram datagram;
    std::shared_ptr<FakeNetlinkPeer> waitingFor;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto session = gSessions.find(sk);
        if (session == gSessions.end()) return -NLE_BAD_SOCK;
        auto& pending = session->second.pending;
        if (pending.empty()) {
            // Reads the flags of the real descriptor set in cv_genl_connect, so
            // nl_socket_set_nonblocking on the socket takes effect here.
            if ((fcntl(nl_socket_get_fd(sk), F_GETFL) & O_NONBLOCK) == 0)
                waitingFor = session->second.peer;
            else
                return -NLE_AGAIN;
        } else {
            datagram = std::move(pending.front());
            pending.pop_front();
        }
    }
    if (waitingFor != nullptr) {
        waitingFor->receiveWouldBlock();
        return -NLE_AGAIN;
    }
    // A queued empty datagram yields 0 and leaves *buffer untouched.
    if (datagram.empty()) return 0;
    // libnl frees the buffer with free().
    *buffer = static_cast<unsigned char*>(malloc(datagram.size()));
    if (*buffer == nullptr) return -NLE_NOMEM;
    memcpy(*buffer, datagram.data(), datagram.size());
    memset(from, 0, sizeof(*from));
    from->nl_family = AF_NETLINK; // from the kernel: port 0
    return static_cast<int>(datagram.size());
}

} // namespace

// Replacing the peer leaves open sessions on their old peer. Only a null peer clears them, after
// which sends and receives on those sockets answer -NLE_BAD_SOCK.
void registerFakeNetlinkPeer(std::shared_ptr<FakeNetlinkPeer> peer) {
    std::lock_guard<std::mutex> lock(gMutex);
    gPeer = std::move(peer);
    if (gPeer == nullptr) gSessions.clear();
}

} // namespace cv

extern "C" CV_EXPORT int cv_genl_connect(struct nl_sock* sk) {
    std::shared_ptr<cv::FakeNetlinkPeer> peer;
    {
        std::lock_guard<std::mutex> lock(cv::gMutex);
        peer = cv::gPeer;
    }
    if (peer == nullptr) {
        // A test without a fake never reaches the host's kernel families.
        if (!cv::devicePath("").empty()) return -NLE_NOACCESS;
        return genl_connect(sk);
    }

    // A failing connect is passed back as-is, before the socket is changed.
    const int result = peer->connect();
    if (result < 0) return result;
    // The descriptor that the socket owns from here on (nl_close closes it).
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return -NLE_BAD_SOCK;
    // The socket does not own the descriptor until this succeeds, so it is closed here on failure.
    if (nl_socket_set_fd(sk, -1, fd) < 0) {
        close(fd);
        return -NLE_BAD_SOCK;
    }
    // nl_socket_get_cb returns a counted reference, released by nl_cb_put; the overrides stay on
    // the socket's own callback set.
    nl_cb* cb = nl_socket_get_cb(sk);
    if (cb == nullptr) return -NLE_BAD_SOCK;
    nl_cb_overwrite_send(cb, cv::fakeSend);
    nl_cb_overwrite_recv(cb, cv::fakeReceive);
    nl_cb_put(cb);
    std::lock_guard<std::mutex> lock(cv::gMutex);
    // Assigning a fresh Session also empties any answers queued under the same address.
    cv::gSessions[sk] = cv::Session{std::move(peer), {}};
    return 0;
}
