// The generic-netlink seam: libnl's real send and receive path against a fake peer.
#include <linux/genetlink.h>
#include <netlink/errno.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/socket.h>

#include <gtest/gtest.h>

#include <memory>

#include "cv/netlink.h"
#include "cvtest/fake_nl80211.h"

namespace {

// The family id the fake reports for nl80211. The tests only compare it with what libnl resolves
// and put it into requests.
constexpr uint16_t kFamily = 0x1c;

// Sockets and messages are freed with libnl's own free calls when they leave scope.
struct SocketDeleter {
    void operator()(nl_sock* sk) const { nl_socket_free(sk); }
};
using Socket = std::unique_ptr<nl_sock, SocketDeleter>;

struct MsgDeleter {
    void operator()(nl_msg* m) const { nlmsg_free(m); }
};
using Message = std::unique_ptr<nl_msg, MsgDeleter>;

// NL_CB_VALID callback: it counts each valid message through the int that arg points at, and
// returns NL_OK so libnl goes on with the rest.
int countValid(nl_msg*, void* arg) {
    ++*static_cast<int*>(arg);
    return NL_OK;
}

TEST(NetlinkSeam, WithoutFakeUnderDeviceRootNothingConnects) {
    Socket sk(nl_socket_alloc());
    // With no fake installed under the device root, connect gives -NLE_NOACCESS and the socket
    // gets no descriptor (fd -1).
    EXPECT_EQ(-NLE_NOACCESS, cv_genl_connect(sk.get()));
    EXPECT_EQ(-1, nl_socket_get_fd(sk.get()));
}

TEST(NetlinkSeam, ConnectFailureComesFromTheFake) {
    auto fake = cvtest::FakeNl80211::install(kFamily);
    fake->failConnect(-NLE_OPNOTSUPP);
    Socket sk(nl_socket_alloc());
    EXPECT_EQ(-NLE_OPNOTSUPP, cv_genl_connect(sk.get()));
}

TEST(NetlinkSeam, ControllerResolvesTheFamilyThroughLibnl) {
    auto fake = cvtest::FakeNl80211::install(kFamily);
    Socket sk(nl_socket_alloc());
    ASSERT_EQ(0, cv_genl_connect(sk.get()));
    EXPECT_EQ(kFamily, genl_ctrl_resolve(sk.get(), "nl80211"));
    // The reply and its ACK were both consumed: nothing is pending. The socket has a
    // descriptor of its own; in blocking mode the receive would wait, and the fake is told.
    EXPECT_LE(0, nl_socket_get_fd(sk.get()));
    // Nothing is pending, yet the blocking receive returns -NLE_AGAIN instead of hanging, and the
    // fake counts it once. After switching to nonblocking the count stays at 1, so only blocking
    // receives reach the fake's counter.
    EXPECT_EQ(-NLE_AGAIN, nl_recvmsgs_default(sk.get()));
    EXPECT_EQ(1, fake->blockingReceives());
    ASSERT_EQ(0, nl_socket_set_nonblocking(sk.get()));
    EXPECT_EQ(-NLE_AGAIN, nl_recvmsgs_default(sk.get()));
    EXPECT_EQ(1, fake->blockingReceives());

    const auto datagrams = fake->datagrams();
    ASSERT_EQ(1u, datagrams.size());
    const auto& request = datagrams[0];
    nlmsghdr header;
    // memcpy avoids assuming that the vector's bytes are aligned for nlmsghdr. The generic-netlink
    // command is the first byte after the header.
    memcpy(&header, request.data(), sizeof(header));
    EXPECT_EQ(GENL_ID_CTRL, header.nlmsg_type);
    EXPECT_EQ(CTRL_CMD_GETFAMILY, request[sizeof(header)]);
    // requests() stays empty, so the controller lookup is recorded only as a raw datagram.
    EXPECT_TRUE(fake->requests().empty());
}

TEST(NetlinkSeam, UnknownFamilyIsNotFound) {
    auto fake = cvtest::FakeNl80211::install(kFamily);
    fake->unknownFamily();
    Socket sk(nl_socket_alloc());
    ASSERT_EQ(0, cv_genl_connect(sk.get()));
    EXPECT_EQ(-NLE_OBJ_NOTFOUND, genl_ctrl_resolve(sk.get(), "nl80211"));
    EXPECT_EQ(-NLE_OBJ_NOTFOUND, genl_ctrl_resolve(sk.get(), "nl802"));
}

TEST(NetlinkSeam, DumpAnswersPassLibnlsSequenceAndMultipartChecks) {
    auto fake = cvtest::FakeNl80211::install(kFamily);
    // Command 1 is answered with two messages, each holding a u32 attribute of type 3, with values
    // 1 and 2.
    fake->answer(1, {cvtest::encodeAttrs({cvtest::NlAttr::u32(3, 1)}),
                     cvtest::encodeAttrs({cvtest::NlAttr::u32(3, 2)})});
    Socket sk(nl_socket_alloc());
    ASSERT_EQ(0, cv_genl_connect(sk.get()));
    Message request(nlmsg_alloc());
    ASSERT_NE(nullptr,
              genlmsg_put(request.get(), NL_AUTO_PORT, NL_AUTO_SEQ, kFamily, 0, NLM_F_DUMP, 1, 0));
    ASSERT_GT(nl_send_auto_complete(sk.get(), request.get()), 0);

    int valid = 0;
    ASSERT_EQ(0, nl_socket_modify_cb(sk.get(), NL_CB_VALID, NL_CB_CUSTOM, countValid, &valid));
    // Both messages, then DONE from the next datagram: libnl follows the multipart dump.
    EXPECT_EQ(0, nl_recvmsgs_default(sk.get()));
    EXPECT_EQ(2, valid);
    EXPECT_EQ(-NLE_AGAIN, nl_recvmsgs_default(sk.get()));

    ASSERT_EQ(1u, fake->requests().size());
    // Sending with auto-complete added NLM_F_REQUEST and NLM_F_ACK to the NLM_F_DUMP set in
    // genlmsg_put.
    EXPECT_EQ(NLM_F_REQUEST | NLM_F_ACK | NLM_F_DUMP, fake->requests()[0].flags);
}

TEST(NetlinkSeam, ErrorAnswerReachesTheCaller) {
    auto fake = cvtest::FakeNl80211::install(kFamily);
    // Command 17 is answered with an error carrying ENODEV, and libnl turns it into -NLE_NODEV on
    // receive.
    fake->fail(17, ENODEV);
    Socket sk(nl_socket_alloc());
    ASSERT_EQ(0, cv_genl_connect(sk.get()));
    Message request(nlmsg_alloc());
    ASSERT_NE(nullptr, genlmsg_put(request.get(), NL_AUTO_PORT, NL_AUTO_SEQ, kFamily, 0, 0, 17, 0));
    ASSERT_GT(nl_send_auto_complete(sk.get(), request.get()), 0);
    EXPECT_EQ(-NLE_NODEV, nl_recvmsgs_default(sk.get()));
}

} // namespace
