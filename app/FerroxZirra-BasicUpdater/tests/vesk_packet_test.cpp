/*
 * Checks the Vesk packet layer against a fake byte transport. write_pkt frames an opcode and
 * payload into one flushed message. read_pkt parses bytes scripted into the transport back into a
 * reply opcode, flags and payload. The vesk_ll_* calls forward to whichever transport is current.
 * Each case builds a new FakeTransport, which becomes current with no explicit call, so every case
 * starts with empty recorded messages and read counts. The frames seen here are a start byte, a
 * flags byte, a one- or two-byte length, the opcode, the payload and two check bytes, with
 * colliding bytes escaped.
 */
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Vesk/vesk_packet.h"
#include "fake_transport.h"

namespace {

using fz::test::Bytes;
using fz::test::FakeTransport;

// Builds a request with only the transmit fields set on a zero-initialised struct, and returns
// write_pkt's status. tx_data points into payload, so payload must outlive the call.
int send(uint8_t opcode, const Bytes& payload) {
    _Msg_Param msg{};
    msg.opcode = opcode;
    msg.tx_data = payload.data();
    msg.tx_length = static_cast<uint32_t>(payload.size());
    return write_pkt(&msg);
}

// One expected encoding: the exact bytes the transport must receive, in a single flush, for this
// opcode and payload.
struct WriteCase {
    const char* name;
    uint8_t opcode;
    Bytes payload;
    Bytes wire;
};

TEST(WritePkt, SendsOneEscapedPacketPerFlush) {
    // The Escaped and Check cases cover payload and check bytes equal to the 0x1F and 0x20 values
    // named in the case names. Each such byte goes out as 0x1F followed by a second byte, so the
    // frame grows by one byte per such value; in EscapedPayload, four payload bytes become six.
    const std::vector<WriteCase> cases = {
            {"Open", 0x21, {0x01}, {0x20, 0x40, 0x01, 0x21, 0x01, 0x9D, 0xB4}},
            {"Restart", 0x2F, {0x02}, {0x20, 0x40, 0x01, 0x2F, 0x02, 0xD9, 0xD5}},
            {"Ack", 0x2D, {}, {0x20, 0x40, 0x00, 0x2D, 0xB0, 0x09}},
            {"Nak", 0x2E, {}, {0x20, 0x40, 0x00, 0x2E, 0xF0, 0x08}},
            {"EscapedPayload",
             0x2A,
             {0x20, 0x1F, 0x01, 0x00},
             {0x20, 0x40, 0x04, 0x2A, 0x1F, 0x3F, 0x1F, 0x3E, 0x01, 0x00, 0x79, 0x10}},
            {"CheckHigh1F", 0x21, {0x9A}, {0x20, 0x40, 0x01, 0x21, 0x9A, 0xDC, 0x1F, 0x3E}},
            {"CheckHigh20", 0x21, {0xCF}, {0x20, 0x40, 0x01, 0x21, 0xCF, 0x1C, 0x1F, 0x3F}},
            {"CheckLow1F",
             0x2A,
             {0x24, 0x04},
             {0x20, 0x40, 0x02, 0x2A, 0x24, 0x04, 0x1F, 0x3E, 0x7C}},
            {"CheckLow20",
             0x2A,
             {0x70, 0x00},
             {0x20, 0x40, 0x02, 0x2A, 0x70, 0x00, 0x1F, 0x3F, 0x7F}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTransport link;
        // Zero is success. Exactly one message means the whole frame went out in a single flush,
        // not one flush per byte.
        EXPECT_EQ(send(c.opcode, c.payload), 0);
        ASSERT_EQ(link.messages().size(), 1u);
        EXPECT_EQ(link.messages()[0], c.wire);
    }
}

TEST(WritePkt, LengthFormChangesAt256Bytes) {
    FakeTransport link;
    // 255 is the largest length sent in the one-byte form, and 256 the smallest that needs the
    // two-byte form.
    ASSERT_EQ(send(0x2A, Bytes(255, 0x00)), 0);
    ASSERT_EQ(send(0x2A, Bytes(256, 0x00)), 0);
    ASSERT_EQ(link.messages().size(), 2u);

    const Bytes& shortForm = link.messages()[0];
    // Start byte, flags, one length byte and opcode, then 255 payload bytes and two check bytes,
    // 261 in all; a zero payload needs no escaping.
    ASSERT_EQ(shortForm.size(), 1u + 3 + 255 + 2);
    EXPECT_EQ(Bytes(shortForm.begin(), shortForm.begin() + 4), (Bytes{0x20, 0x40, 0xFF, 0x2A}));
    EXPECT_EQ(Bytes(shortForm.end() - 2, shortForm.end()), (Bytes{0xA2, 0xEC}));

    const Bytes& longForm = link.messages()[1];
    ASSERT_EQ(longForm.size(), 1u + 4 + 256 + 2);
    // The flags byte changes with the length form, and 256 is written low byte first, as 0x00
    // 0x01.
    EXPECT_EQ(Bytes(longForm.begin(), longForm.begin() + 5), (Bytes{0x20, 0x42, 0x00, 0x01, 0x2A}));
    EXPECT_EQ(Bytes(longForm.end() - 2, longForm.end()), (Bytes{0xCF, 0x5A}));
}

TEST(WritePkt, StopsAtTheFirstTransportFailure) {
    {
        FakeTransport link;
        // failWrite(0, ...) fails the very first byte write; write_pkt returns that code unchanged
        // and no message is recorded.
        link.failWrite(0, -2);
        EXPECT_EQ(send(0x21, {0x01}), -2);
        EXPECT_TRUE(link.messages().empty());
    }
    {
        FakeTransport link;
        link.failWrite(4, -1); // the payload byte
        EXPECT_EQ(send(0x21, {0x01}), -1);
        EXPECT_TRUE(link.messages().empty()) << "nothing is flushed after a failed write";
        // The four header bytes written before the failed payload byte stay pending in the
        // transport, never flushed.
        EXPECT_EQ(link.pending().size(), 4u);
    }
    {
        FakeTransport link;
        // Every byte write succeeds here, so the code that comes back is the flush's own.
        link.failFlush(-2);
        EXPECT_EQ(send(0x21, {0x01}), -2);
    }
    {
        FakeTransport link;
        // A 65536-byte payload does not fit the two-byte length, so it is refused with -3 before
        // any byte is written.
        EXPECT_EQ(send(0x2A, Bytes(65536, 0x00)), -3) << "beyond the length field";
        EXPECT_TRUE(link.pending().empty());
    }
    // With no current transport, write_pkt reports -1.
    fz::setCurrentTransport(nullptr);
    EXPECT_EQ(send(0x21, {0x01}), -1) << "no transport";
}

// One read scenario: script feeds the fake transport, capacity becomes rx_length, and the other
// fields are the expected status, reply header and payload.
struct ReadCase {
    const char* name;
    std::function<void(FakeTransport&)> script;
    uint32_t capacity;
    int result;
    uint8_t opcode;
    uint8_t flags;
    Bytes payload;
};

TEST(ReadPkt, EdgeCases) {
    const Bytes ack = {0x20, 0x40, 0x00, 0x2D, 0xB0, 0x09};
    Bytes longReply = {0x20, 0x42, 0x00, 0x01, 0x2D};
    longReply.insert(longReply.end(), 256, 0x5A);
    longReply.insert(longReply.end(), {0x53, 0x23});
    const Bytes property = {0x20, 0x40, 0x08, 0x2D, 0x98, 0x00, 0x04,
                            0x00, 0x31, 0x2E, 0x30, 0x32, 0xE1, 0xF0};
    const Bytes propertyPayload = {0x98, 0x00, 0x04, 0x00, 0x31, 0x2E, 0x30, 0x32};

    // The statuses seen are 0 for success, -22 for a check mismatch, -23 for the length values 255
    // (short form) and 65535 (long form), and -24 when the length exceeds the caller's capacity.
    // The reply opcode and flags are filled in even when the read fails.
    const std::vector<ReadCase> cases = {
            {"Ack", [&](auto& l) { l.reply(ack); }, 8299, 0, 0x2D, 0x40, {}},
            {"Property", [&](auto& l) { l.reply(property); }, 8299, 0, 0x2D, 0x40, propertyPayload},
            {"NoiseBeforeStart",
             [&](auto& l) {
                 // Bytes before the first start byte, including an escape pair, are skipped.
                 l.reply({0x00, 0xFF, 0x1F, 0x3F});
                 l.reply(ack);
             },
             8299,
             0,
             0x2D,
             0x40,
             {}},
            {"EscapedPayload",
             [](auto& l) {
                 l.reply({0x20, 0x40, 0x04, 0x2A, 0x1F, 0x3F, 0x1F, 0x3E, 0x01, 0x00, 0x79, 0x10});
             },
             8299,
             0,
             0x2A,
             0x40,
             {0x20, 0x1F, 0x01, 0x00}},
            {"EscapedCheck",
             [](auto& l) {
                 l.reply({0x20, 0x40, 0x01, 0x21, 0xCF, 0x1C, 0x1F, 0x3F});
             },
             8299,
             0,
             0x21,
             0x40,
             {0xCF}},
            {"EscapedCheckLow",
             [](auto& l) {
                 l.reply({0x20, 0x40, 0x02, 0x2A, 0x70, 0x00, 0x1F, 0x3F, 0x7F});
             },
             8299,
             0,
             0x2A,
             0x40,
             {0x70, 0x00}},
            {"TwoByteLength", [&](auto& l) { l.reply(longReply); }, 8299, 0, 0x2D, 0x42,
             Bytes(256, 0x5A)},
            {"ShortLength255",
             [](auto& l) {
                 l.reply({0x20, 0x40, 0xFF, 0x2D});
             },
             8299,
             -23,
             0x2D,
             0x40,
             {}},
            {"LongLength65535",
             [](auto& l) {
                 l.reply({0x20, 0x42, 0xFF, 0xFF, 0x2D});
             },
             8299,
             -23,
             0x2D,
             0x42,
             {}},
            {"LongerThanCapacity",
             [](auto& l) {
                 // The length bytes are escaped too: 0x6C and then an escaped 0x20 give 0x206C,
                 // which is 8300, one past the capacity.
                 l.reply({0x20, 0x42, 0x6C, 0x1F, 0x3F, 0x2D});
             }, // 8300 bytes
             8299,
             -24,
             0x2D,
             0x42,
             {}},
            {"CapacityJustTooSmall", [&](auto& l) { l.reply(property); }, 7, -24, 0x2D, 0x40, {}},
            {"CapacityExact", [&](auto& l) { l.reply(property); }, 8, 0, 0x2D, 0x40,
             propertyPayload},
            {"CutOffByNewPacket",
             [&](auto& l) {
                 // A start byte in mid-payload abandons the partial packet, and the new packet is
                 // parsed instead.
                 l.reply({0x20, 0x40, 0x08, 0x2D, 0x98, 0x00});
                 l.reply(ack);
             },
             8299,
             0,
             0x2D,
             0x40,
             {}},
            {"StartAfterEscapeRestarts",
             [&](auto& l) {
                 // A start byte right after an escape byte also restarts the packet, rather than
                 // being taken as an escaped value.
                 l.reply({0x20, 0x40, 0x02, 0x2D, 0x1F});
                 l.reply(ack);
             },
             8299,
             0,
             0x2D,
             0x40,
             {}},
            {"WrongCheck",
             [](auto& l) {
                 l.reply({0x20, 0x40, 0x00, 0x2D, 0xB0, 0x0A});
             },
             8299,
             -22,
             0x2D,
             0x40,
             {}},
            {"SixteenMissesThenPacket",
             [&](auto& l) {
                 // Sixteen reads in a row that return -1 are tolerated; a seventeenth ends the
                 // read, as the next test shows.
                 l.inject(-1, 16);
                 l.reply(ack);
             },
             8299,
             0,
             0x2D,
             0x40,
             {}},
            {"ByteResetsMissCount",
             [&](auto& l) {
                 // Each byte received clears the run of misses, so two runs of sixteen with a byte
                 // between them do not end the read.
                 l.reply({0x20});
                 l.inject(-1, 16);
                 l.reply({0x40});
                 l.inject(-1, 16);
                 l.reply({0x00, 0x2D, 0xB0, 0x09});
             },
             8299,
             0,
             0x2D,
             0x40,
             {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTransport link;
        c.script(link);
        // One spare byte past the capacity, filled with 0xEE, so a write just past rx_length still
        // lands in owned memory.
        Bytes buffer(c.capacity + 1, 0xEE);
        _Msg_Param msg{};
        msg.rx_buffer = buffer.data();
        // rx_length goes in as the capacity and comes back as the payload length, or as 0 on
        // failure.
        msg.rx_length = c.capacity;
        EXPECT_EQ(read_pkt(&msg), c.result);
        EXPECT_EQ(msg.reply_opcode, c.opcode);
        EXPECT_EQ(msg.reply_flags, c.flags);
        if (c.result == 0) {
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + msg.rx_length), c.payload);
            // A successful read must consume exactly the scripted bytes and stop at the packet's
            // end.
            EXPECT_EQ(link.unreadCount(), 0u);
        } else {
            EXPECT_EQ(msg.rx_length, 0u);
        }
    }
}

TEST(ReadPkt, MissingBytesEndTheRead) {
    uint8_t buffer[16];
    {
        FakeTransport link;
        link.inject(-1, 17);
        link.reply({0x20, 0x40, 0x00, 0x2D, 0xB0, 0x09});
        _Msg_Param msg{};
        msg.rx_buffer = buffer;
        msg.rx_length = sizeof(buffer);
        EXPECT_EQ(read_pkt(&msg), -1);
        // The seventeenth consecutive miss ends the read with -1 before the scripted packet is
        // reached: 17 calls.
        EXPECT_EQ(link.readCalls(), 17);
    }
    {
        FakeTransport link;
        link.reply({0x20, 0x40});
        link.inject(-1, 3);
        link.inject(-2);
        link.reply({0x00, 0x2D, 0xB0, 0x09});
        _Msg_Param msg{};
        msg.rx_buffer = buffer;
        msg.rx_length = sizeof(buffer);
        // -2 is returned as it is, not counted as a miss: 2 bytes, 3 misses and the failing read
        // make 6 calls.
        EXPECT_EQ(read_pkt(&msg), -2);
        EXPECT_EQ(link.readCalls(), 6) << "-2 ends the read at once";
    }
    fz::setCurrentTransport(nullptr);
    _Msg_Param msg{};
    msg.rx_buffer = buffer;
    msg.rx_length = sizeof(buffer);
    EXPECT_EQ(read_pkt(&msg), -1) << "no transport";
}

TEST(ReadPkt, BabbleEndsTheReadAfter64KiB) {
    uint8_t buffer[16];
    FakeTransport link;
    // Packets that never finish: a start byte every 8 bytes restarts the packet.
    for (int i = 0; i < 65536 / 8 + 8; ++i)
        link.reply({0x20, 0x40, 0x05, 0x2D, 1, 2, 3, 4});
    link.reply({0x20, 0x40, 0x00, 0x2D, 0xB0, 0x09});
    _Msg_Param msg{};
    msg.rx_buffer = buffer;
    msg.rx_length = sizeof(buffer);
    // 8200 chunks of 8 bytes hold 65600 bytes, more than 65536, so the closing ack is never
    // reached and the read gives -1 on its 65537th byte read.
    EXPECT_EQ(read_pkt(&msg), -1);
    EXPECT_EQ(link.readCalls(), 65537);
}

TEST(Link, ForwardsToTheCurrentTransport) {
    unsigned char byte = 0;
    // With no current transport, each forwarding call reports -1.
    EXPECT_EQ(vesk_ll_write(1), -1);
    EXPECT_EQ(vesk_ll_read(&byte), -1);
    EXPECT_EQ(vesk_ll_flush(), -1);
    vesk_ll_deinit();

    FakeTransport link;
    link.reply({0x42});
    EXPECT_EQ(vesk_ll_write(7), 0);
    EXPECT_EQ(vesk_ll_flush(), 0);
    EXPECT_EQ(link.messages(), (std::vector<Bytes>{{0x07}}));
    EXPECT_EQ(vesk_ll_read(&byte), 0);
    EXPECT_EQ(byte, 0x42);
    // The one scripted byte is used up, so a further read misses with -1.
    EXPECT_EQ(vesk_ll_read(&byte), -1);
    vesk_ll_deinit();
    EXPECT_EQ(link.deinits(), 1);
    EXPECT_EQ(fz::currentTransport(), &link) << "the transport stays current";
}

} // namespace
