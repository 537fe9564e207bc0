/*
 * Plays the kernel side of a generic netlink socket for nl80211: request() takes each datagram the
 * code under test sends and returns the datagrams it should read back. A controller request for
 * the family name is answered with the family id. Family requests are answered from scripts added
 * by answer() and fail(), with the latest matching script winning, either as plain messages or as
 * a multipart dump closed by NLMSG_DONE. Every received datagram is logged, and holdNextRequest()
 * can stall one request to detect whether a second overlaps it. The NlAttr builders and
 * encodeAttrs() produce the attribute bytes that tests script.
 */
#include "cvtest/fake_nl80211.h"

#include <errno.h>
#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <string.h>

#include <algorithm>

namespace cvtest {

namespace {

using Datagram = cv::FakeNetlinkPeer::Datagram;

constexpr size_t kHeaderSize = sizeof(nlmsghdr);
constexpr size_t kGenlHeaderSize = sizeof(genlmsghdr);
constexpr uint16_t kCapped = 0x100; // NLM_F_CAPPED: an ACK carries only the request's header

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t align4(size_t size) {
    return (size + 3) & ~size_t{3};
}

void append(std::vector<uint8_t>& out, const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + size);
}

template <typename T>
NlAttr scalar(uint16_t type, T value) {
    NlAttr attr{type, {}};
    append(attr.payload, &value, sizeof(value));
    return attr;
}

// Copies at most one header's worth and leaves missing fields zero for short datagrams.
nlmsghdr headerOf(const Datagram& request) {
    nlmsghdr header{};
    memcpy(&header, request.data(), std::min(request.size(), kHeaderSize));
    return header;
}

// One message answering `request` (sequence number and port echoed).
Datagram message(const nlmsghdr& request, uint16_t type, uint16_t flags,
                 const std::vector<uint8_t>& payload) {
    nlmsghdr header{};
    // nlmsg_len counts the header and payload but not the padding added below.
    header.nlmsg_len = static_cast<uint32_t>(kHeaderSize + payload.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = flags;
    header.nlmsg_seq = request.nlmsg_seq;
    header.nlmsg_pid = request.nlmsg_pid;
    Datagram out;
    append(out, &header, kHeaderSize);
    append(out, payload.data(), payload.size());
    out.resize(align4(out.size()), 0);
    return out;
}

Datagram genlMessage(const nlmsghdr& request, uint16_t type, uint16_t flags, uint8_t command,
                     const std::vector<uint8_t>& attrs) {
    genlmsghdr genl{command, 0, 0};
    std::vector<uint8_t> payload;
    append(payload, &genl, kGenlHeaderSize);
    append(payload, attrs.data(), attrs.size());
    return message(request, type, flags, payload);
}

// The error answer (error 0: the ACK) to `request`.
Datagram errorAnswer(const Datagram& request, int error) {
    // The payload starts with the negated error, so EINVAL is sent as -EINVAL. An ACK echoes only
    // the request's header and sets the capped flag; a real error echoes the whole request.
    const nlmsghdr header = headerOf(request);
    std::vector<uint8_t> payload;
    const int32_t code = -error;
    append(payload, &code, sizeof(code));
    if (error == 0) {
        append(payload, &header, kHeaderSize);
        return message(header, NLMSG_ERROR, kCapped, payload);
    }
    append(payload, request.data(), request.size());
    return message(header, NLMSG_ERROR, 0, payload);
}

// The payload of attribute `type` at the top level of a generic-netlink request.
bool findAttr(const Datagram& request, uint16_t type, std::string* text) {
    // Attributes start after the netlink and generic headers, and a malformed length ends the
    // search as not found. Nested-flag bits are masked off before the type is compared, and the
    // text stops at the first zero byte in the payload.
    size_t offset = kHeaderSize + kGenlHeaderSize;
    while (offset + sizeof(nlattr) <= request.size()) {
        nlattr attr;
        memcpy(&attr, request.data() + offset, sizeof(attr));
        if (attr.nla_len < sizeof(nlattr) || offset + attr.nla_len > request.size()) return false;
        if ((attr.nla_type & NLA_TYPE_MASK) == type) {
            const char* begin =
                    reinterpret_cast<const char*>(request.data() + offset + sizeof(attr));
            const size_t size = attr.nla_len - sizeof(attr);
            *text = std::string(begin, strnlen(begin, size));
            return true;
        }
        offset += align4(attr.nla_len);
    }
    return false;
}

} // namespace

NlAttr NlAttr::u8(uint16_t type, uint8_t value) {
    return scalar(type, value);
}
NlAttr NlAttr::u16(uint16_t type, uint16_t value) {
    return scalar(type, value);
}
NlAttr NlAttr::u32(uint16_t type, uint32_t value) {
    return scalar(type, value);
}
NlAttr NlAttr::flag(uint16_t type) {
    return NlAttr{type, {}};
}
NlAttr NlAttr::string(uint16_t type, const std::string& text) {
    NlAttr attr{type, {}};
    // Strings include their terminating zero, so "ab" gives a 3-byte payload that encodes padded
    // to 4.
    append(attr.payload, text.c_str(), text.size() + 1);
    return attr;
}
NlAttr NlAttr::bytes(uint16_t type, std::vector<uint8_t> payload) {
    return NlAttr{type, std::move(payload)};
}
NlAttr NlAttr::nested(uint16_t type, const std::vector<NlAttr>& attrs) {
    // The type carries NLA_F_NESTED, and the payload is the children's encoding.
    return NlAttr{static_cast<uint16_t>(type | NLA_F_NESTED), encodeAttrs(attrs)};
}

std::vector<uint8_t> encodeAttrs(const std::vector<NlAttr>& attrs) {
    std::vector<uint8_t> out;
    for (const NlAttr& attr : attrs) {
        // Each length covers the attribute's header and payload but not the alignment padding; a
        // u8 attribute gives length 5 and occupies 8 bytes.
        const nlattr header{static_cast<uint16_t>(sizeof(nlattr) + attr.payload.size()), attr.type};
        append(out, &header, sizeof(header));
        append(out, attr.payload.data(), attr.payload.size());
        out.resize(align4(out.size()), 0);
    }
    return out;
}

std::shared_ptr<FakeNl80211> FakeNl80211::install(uint16_t familyId) {
    // Registered as the netlink peer; the caller keeps the returned pointer to script and inspect
    // it.
    std::shared_ptr<FakeNl80211> fake(new FakeNl80211(familyId));
    cv::registerFakeNetlinkPeer(fake);
    return fake;
}

void FakeNl80211::unknownFamily() {
    std::lock_guard<std::mutex> lock(mMutex);
    mFamilyKnown = false;
}

void FakeNl80211::failConnect(int error) {
    std::lock_guard<std::mutex> lock(mMutex);
    mConnectError = error;
}

void FakeNl80211::answer(uint8_t command, std::vector<std::vector<uint8_t>> messages,
                         uint16_t type) {
    std::lock_guard<std::mutex> lock(mMutex);
    // Scripts are appended and never removed. familyAnswerLocked() uses the most recent script for
    // a command, so a later answer() or fail() overrides an earlier one.
    mScripts.push_back(Script{command, 0, std::move(messages), type});
}

void FakeNl80211::fail(uint8_t command, int error) {
    std::lock_guard<std::mutex> lock(mMutex);
    mScripts.push_back(Script{command, error, {}, 0});
}

void FakeNl80211::holdNextRequest(std::chrono::milliseconds limit) {
    std::lock_guard<std::mutex> lock(mMutex);
    mHoldLimit = limit;
}

bool FakeNl80211::overlapped() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mOverlapped;
}

std::vector<FakeNl80211::Request> FakeNl80211::requests() const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Request> out;
    for (const Datagram& datagram : mDatagrams) {
        const nlmsghdr header = headerOf(datagram);
        // Controller lookups and datagrams shorter than a header are left out; each payload starts
        // at the generic header.
        if (header.nlmsg_type == kControllerId || datagram.size() < kHeaderSize) continue;
        out.push_back(
                Request{header.nlmsg_type, header.nlmsg_flags,
                        std::vector<uint8_t>(datagram.begin() + kHeaderSize, datagram.end())});
    }
    return out;
}

int FakeNl80211::blockingReceives() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBlockingReceives;
}

void FakeNl80211::receiveWouldBlock() {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mBlockingReceives;
}

std::vector<Datagram> FakeNl80211::datagrams() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDatagrams;
}

int FakeNl80211::connect() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mConnectError;
}

std::vector<Datagram> FakeNl80211::request(const Datagram& datagram) {
    std::unique_lock<std::mutex> lock(mMutex);
    mDatagrams.push_back(datagram);
    // A datagram too short for both headers is logged and then answered with EINVAL before the
    // command byte is read.
    if (datagram.size() < kHeaderSize + kGenlHeaderSize) return {errorAnswer(datagram, EINVAL)};
    if (headerOf(datagram).nlmsg_type == kControllerId) return controllerAnswerLocked(datagram);
    // The first family request after holdNextRequest() waits, with wait_for releasing the mutex,
    // until another request arrives or the limit passes. The second request marks mOverlapped and
    // wakes the first, and both are then answered normally.
    if (mHolding) {
        mOverlapped = true;
        mArrived.notify_all();
    } else if (mHoldLimit.count() > 0) {
        const std::chrono::milliseconds limit = mHoldLimit;
        mHoldLimit = std::chrono::milliseconds(0);
        mHolding = true;
        mArrived.wait_for(lock, limit, [this] { return mOverlapped; });
        mHolding = false;
    }
    return familyAnswerLocked(datagram);
}

std::vector<Datagram> FakeNl80211::controllerAnswerLocked(const Datagram& request) const {
    const nlmsghdr header = headerOf(request);
    std::string name;
    if (request[kHeaderSize] != CTRL_CMD_GETFAMILY ||
        !findAttr(request, CTRL_ATTR_FAMILY_NAME, &name))
        return {errorAnswer(request, EINVAL)};
    // Only the name nl80211 resolves, and only until unknownFamily() is called; anything else gets
    // ENOENT.
    if (name != "nl80211" || !mFamilyKnown) return {errorAnswer(request, ENOENT)};

    const std::vector<uint8_t> attrs = encodeAttrs({
            NlAttr::string(CTRL_ATTR_FAMILY_NAME, name),
            NlAttr::u16(CTRL_ATTR_FAMILY_ID, mFamilyId),
            NlAttr::u32(CTRL_ATTR_VERSION, 1),
            NlAttr::u32(CTRL_ATTR_HDRSIZE, 0),
            NlAttr::u32(CTRL_ATTR_MAXATTR, 278),
    });
    std::vector<Datagram> out{genlMessage(header, kControllerId, 0, CTRL_CMD_NEWFAMILY, attrs)};
    // With NLM_F_ACK, the family message is followed by a separate ACK datagram.
    if (header.nlmsg_flags & NLM_F_ACK) out.push_back(errorAnswer(request, 0));
    return out;
}

std::vector<Datagram> FakeNl80211::familyAnswerLocked(const Datagram& request) const {
    const nlmsghdr header = headerOf(request);
    const uint8_t command = request[kHeaderSize];
    auto script = std::find_if(mScripts.rbegin(), mScripts.rend(),
                               [command](const Script& s) { return s.command == command; });
    // The script search runs first but only matters once the type matches the family id.
    if (header.nlmsg_type != mFamilyId) return {errorAnswer(request, ENOENT)};
    if (script == mScripts.rend()) return {errorAnswer(request, EOPNOTSUPP)};
    if (script->error != 0) return {errorAnswer(request, script->error)};

    const uint16_t type = script->type != 0 ? script->type : mFamilyId;
    // A dump request has both NLM_F_ROOT and NLM_F_MATCH set. All scripted messages are packed
    // into one datagram flagged NLM_F_MULTI, and NLMSG_DONE with a zero payload follows as a
    // second datagram. An empty script yields only the DONE.
    if ((header.nlmsg_flags & NLM_F_DUMP) == NLM_F_DUMP) {
        Datagram messages;
        for (const std::vector<uint8_t>& attrs : script->messages) {
            const Datagram one = genlMessage(header, type, NLM_F_MULTI, command, attrs);
            messages.insert(messages.end(), one.begin(), one.end());
        }
        const int32_t done = 0;
        const std::vector<uint8_t> donePayload(reinterpret_cast<const uint8_t*>(&done),
                                               reinterpret_cast<const uint8_t*>(&done + 1));
        std::vector<Datagram> out;
        if (!messages.empty()) out.push_back(std::move(messages));
        out.push_back(message(header, NLMSG_DONE, NLM_F_MULTI, donePayload));
        return out;
    }
    // A request that is not a dump gets one datagram per scripted message, followed by an ACK if
    // it asked for one.
    std::vector<Datagram> out;
    for (const std::vector<uint8_t>& attrs : script->messages)
        out.push_back(genlMessage(header, type, 0, command, attrs));
    if (header.nlmsg_flags & NLM_F_ACK) out.push_back(errorAnswer(request, 0));
    return out;
}

} // namespace cvtest
