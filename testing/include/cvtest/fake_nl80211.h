// A fake kernel behind the generic-netlink seam (cv/fake_netlink.h): the controller resolves
// "nl80211" to an id the test picks (or does not know it), and nl80211 commands are answered
// from per-command scripts. It answers as the kernel does: sequence number and port echoed;
// each reply one datagram, then the ACK (or error) that NLM_F_ACK asks for; a dump's messages
// in one datagram and NLMSG_DONE in the next. Every request is recorded.
#pragma once

#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cv/fake_netlink.h"

namespace cvtest {

// One netlink attribute of a scripted answer.
struct NlAttr {
    uint16_t type;
    std::vector<uint8_t> payload;

    static NlAttr u8(uint16_t type, uint8_t value);
    static NlAttr u16(uint16_t type, uint16_t value);
    static NlAttr u32(uint16_t type, uint32_t value);
    static NlAttr flag(uint16_t type);
    static NlAttr string(uint16_t type, const std::string& text); // with its NUL
    static NlAttr bytes(uint16_t type, std::vector<uint8_t> payload);
    static NlAttr nested(uint16_t type, const std::vector<NlAttr>& attrs);
};

// The attributes as they stand in a message: headers, payloads, padding to 4 bytes.
std::vector<uint8_t> encodeAttrs(const std::vector<NlAttr>& attrs);

class FakeNl80211 : public cv::FakeNetlinkPeer {
  public:
    // A request of the nl80211 family as sent: header type and flags, and everything after the
    // netlink header (generic-netlink header and attributes).
    struct Request {
        uint16_t type;
        uint16_t flags;
        std::vector<uint8_t> payload;
        uint8_t command() const { return payload.empty() ? 0 : payload[0]; }
    };

    static constexpr uint16_t kControllerId = 0x10; // GENL_ID_CTRL

    // Registers a new fake for every later connection of the process; "nl80211" resolves to
    // `familyId` (0: the controller answers the id 0).
    static std::shared_ptr<FakeNl80211> install(uint16_t familyId);

    // The controller does not know "nl80211" (ENOENT).
    void unknownFamily();
    // Connects fail with `error` (a negative libnl error).
    void failConnect(int error);
    // Answers `command` with these messages (attribute bytes after the generic-netlink header;
    // encodeAttrs builds them). No message: only the ACK. A `type` other than 0 sends them as
    // messages of that netlink type instead of the family's id.
    void answer(uint8_t command, std::vector<std::vector<uint8_t>> messages, uint16_t type = 0);
    // Answers `command` with an error (a positive errno value, sent negated).
    void fail(uint8_t command, int error);

    // The next request of the family is answered only once a further one has arrived, or after
    // `limit`: requests that overlap in time meet here.
    void holdNextRequest(std::chrono::milliseconds limit);
    // A request of the family arrived while an earlier one was held.
    bool overlapped() const;

    uint16_t familyId() const { return mFamilyId; }
    // Every request of the nl80211 family, in order.
    std::vector<Request> requests() const;
    // Every datagram received, controller requests included, as sent.
    std::vector<Datagram> datagrams() const;

    // Receives made in blocking mode with nothing pending (each would wait for ever).
    int blockingReceives() const;

    int connect() override;
    std::vector<Datagram> request(const Datagram& datagram) override;
    void receiveWouldBlock() override;

  private:
    struct Script {
        uint8_t command;
        int error;
        std::vector<std::vector<uint8_t>> messages;
        uint16_t type; // 0: the family's id
    };

    explicit FakeNl80211(uint16_t familyId) : mFamilyId(familyId) {}
    std::vector<Datagram> controllerAnswerLocked(const Datagram& request) const;
    std::vector<Datagram> familyAnswerLocked(const Datagram& request) const;

    const uint16_t mFamilyId; // set in ctor, never changes
    mutable std::mutex mMutex;
    bool mFamilyKnown = true;                // guarded by mMutex
    int mConnectError = 0;                   // guarded by mMutex
    std::vector<Script> mScripts;            // guarded by mMutex; the last one of a command wins
    std::vector<Datagram> mDatagrams;        // guarded by mMutex
    std::condition_variable mArrived;        // a request of the family arrived
    std::chrono::milliseconds mHoldLimit{0}; // guarded by mMutex; 0: hold nothing
    bool mHolding = false;                   // guarded by mMutex
    bool mOverlapped = false;                // guarded by mMutex
    int mBlockingReceives = 0;               // guarded by mMutex
};

} // namespace cvtest
