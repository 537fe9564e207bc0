/*
 * Tests the Vesk client, C functions that frame a request, write it to the FakeTransport alive in
 * scope, read the reply and turn it into a result code. Each case queues replies on the fake,
 * makes one call, and checks both the return value and every byte written, so request framing,
 * check values and reply handling are pinned byte for byte. Beyond simple commands, the tests
 * cover the engine's own requests arriving mid-command, property records, the data toggle, the
 * sync sequence, and file open, write, read and close, including sizes refused before sending.
 */
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include <cvtest/log_capture.h>

#include "Vesk/vesk.h"
#include "fake_transport.h"

namespace {

using fz::test::Bytes;
using fz::test::FakeTransport;

// Commands map kAck to 0 and kNak to -8; kReply41 gives -4, and kReply27 is answered with
// kAnswer2C.
const Bytes kAck = {0x20, 0x40, 0x00, 0x2D, 0xB0, 0x09};
const Bytes kNak = {0x20, 0x40, 0x00, 0x2E, 0xF0, 0x08};
const Bytes kReply41 = {0x20, 0x40, 0x00, 0x41, 0xB0, 0x24};
const Bytes kReply27 = {0x20, 0x40, 0x00, 0x27, 0x30, 0x0E};
const Bytes kAnswer2C = {0x20, 0x40, 0x00, 0x2C, 0x71, 0xC9};
const Bytes kOpenConfig = {0x20, 0x40, 0x00, 0x28, 0x70, 0x0A};

struct SimpleCommand {
    const char* name;
    int (*call)();
    Bytes request;
};

// Binds open's mode argument to 1 so that it fits the table's no-argument call pointer.
int openMode1() {
    return Vesk_open(1);
}

const std::vector<SimpleCommand> kSimpleCommands = {
        {"open", openMode1, {0x20, 0x40, 0x01, 0x21, 0x01, 0x9D, 0xB4}},
        {"close", Vesk_close, {0x20, 0x40, 0x00, 0x22, 0xF0, 0x0D}},
        {"start", Vesk_start, {0x20, 0x40, 0x00, 0x23, 0x31, 0xCD}},
        {"stop", Vesk_stop, {0x20, 0x40, 0x00, 0x24, 0x70, 0x0F}},
        {"Suspend", Vesk_Suspend, {0x20, 0x40, 0x00, 0x25, 0xB1, 0xCF}},
        {"Resume", Vesk_Resume, {0x20, 0x40, 0x00, 0x26, 0xF1, 0xCE}},
        {"open_config", Vesk_open_config, kOpenConfig},
        {"close_config", Vesk_close_config, {0x20, 0x40, 0x00, 0x29, 0xB1, 0xCA}},
        {"AimOff", Vesk_AimOff, {0x20, 0x40, 0x00, 0x30, 0x70, 0x00}},
        {"AimOn", Vesk_AimOn, {0x20, 0x40, 0x00, 0x31, 0xB1, 0xC0}},
        {"RestoreDefault", Vesk_RestoreDefaultConfiguration, {0x20, 0x40, 0x00, 0x32, 0xF1, 0xC1}},
        {"Shutdown", Vesk_ShutdownDevice, {0x20, 0x40, 0x01, 0x33, 0x00, 0x50, 0xD4}},
        {"GlobalEnable", Vesk_GlobalEnable, {0x20, 0x40, 0x00, 0x39, 0xB0, 0x06}},
        {"GlobalDisable", Vesk_GlobalDisable, {0x20, 0x40, 0x00, 0x3A, 0xF0, 0x07}},
        {"RestoreFactory", Vesk_RestoreFactoryConfiguration, {0x20, 0x40, 0x00, 0x3C, 0x70, 0x05}},
};

TEST(VeskCommands, EachSendsItsPacketAndMapsTheReply) {
    for (const SimpleCommand& c : kSimpleCommands) {
        SCOPED_TRACE(c.name);
        struct {
            Bytes reply;
            int result;
        } const replies[] = {{kAck, 0}, {kNak, -8}, {kReply41, -4}, {{}, -1}};
        for (const auto& r : replies) {
            // A fresh transport for each reply keeps messages() to this one request, which shows
            // that no command retries or sends anything else, whatever the reply.
            FakeTransport link;
            link.reply(r.reply);
            EXPECT_EQ(c.call(), r.result);
            EXPECT_EQ(link.messages(), std::vector<Bytes>{c.request});
        }
    }
}

TEST(VeskCommands, FailuresOfTheExchangeBecomeResults) {
    cvtest::LogCapture log;
    {
        FakeTransport link;
        // The write fails at its first byte, and the queued ACK is then never read.
        link.failWrite(0, -2);
        link.reply(kAck);
        EXPECT_EQ(Vesk_open_config(), -2) << "a failed write is returned as it is";
        EXPECT_EQ(link.readCalls(), 0);
    }
    {
        FakeTransport link;
        // This reply differs from kAck only in its last byte.
        link.reply({0x20, 0x40, 0x00, 0x2D, 0xB0, 0x0A});
        EXPECT_EQ(Vesk_open_config(), -1) << "check value mismatch";
    }
    {
        FakeTransport link;
        link.inject(-2);
        EXPECT_EQ(Vesk_open_config(), -1) << "transport failure while reading";
    }
    {
        FakeTransport link;
        link.reply({0x20, 0x40, 0xFF, 0x2D});
        EXPECT_EQ(Vesk_open_config(), -1) << "refused length";
    }
    EXPECT_TRUE(log.lines().empty()) << "the client logs nothing";
}

TEST(VeskCommands, EngineRequestIsAnsweredAndFailsTheCommand) {
    {
        FakeTransport link;
        // kReply27 is a request from the engine: the client answers it with kAnswer2C and keeps
        // reading, and the command fails even when an ACK comes next.
        link.reply(kReply27);
        link.reply(kAck);
        EXPECT_EQ(Vesk_open_config(), -4) << "a packet followed the answer";
        EXPECT_EQ(link.messages(), (std::vector<Bytes>{kOpenConfig, kAnswer2C}));
    }
    {
        FakeTransport link;
        link.reply(kReply27);
        EXPECT_EQ(Vesk_open_config(), -7) << "nothing followed the answer";
        EXPECT_EQ(link.messages(), (std::vector<Bytes>{kOpenConfig, kAnswer2C}));
    }
    {
        FakeTransport link;
        // Once the header is read, the answer is sent even though the length is refused, and the
        // result is -7, as when nothing follows.
        link.reply({0x20, 0x40, 0xFF, 0x27}); // refused length, header already read
        EXPECT_EQ(Vesk_open_config(), -7);
        EXPECT_EQ(link.messages(), (std::vector<Bytes>{kOpenConfig, kAnswer2C}));
    }
    {
        FakeTransport link;
        link.reply({0x20, 0x42, 0x6C, 0x1F, 0x3F, 0x27}); // 8300 bytes: more than the buffer
        link.reply(kAck);
        // The oversized request is still answered before the -4.
        EXPECT_EQ(Vesk_open_config(), -4);
        EXPECT_EQ(link.messages(), (std::vector<Bytes>{kOpenConfig, kAnswer2C}));
    }
    {
        FakeTransport link;
        link.reply(kReply27);
        // kOpenConfig is 6 bytes long, so offset 6 is where the answer packet begins.
        link.failWrite(6, -2); // the first byte of the answer packet
        EXPECT_EQ(Vesk_open_config(), -2);
    }
}

TEST(VeskProperties, GetPropertyCopiesTheReplyRecord) {
    FakeTransport link;
    link.reply(
            {0x20, 0x40, 0x08, 0x2D, 0x98, 0x00, 0x04, 0x00, 0x31, 0x2E, 0x30, 0x32, 0xE1, 0xF0});
    // Four spare bytes past kVeskPropertyOut, prefilled with 0xEE, show that the copy stops at the
    // record size.
    uint8_t out[fz::kVeskPropertyOut + 4];
    memset(out, 0xEE, sizeof(out));
    ASSERT_EQ(Vesk_get_property(152, out), 0);
    EXPECT_EQ(link.messages(),
              (std::vector<Bytes>{{0x20, 0x40, 0x02, 0x2B, 0x98, 0x00, 0x3F, 0xBF}}));
    Bytes expected = {0x98, 0x00, 0x04, 0x00, '1', '.', '0', '2'};
    // The record is the reply's payload zero-padded to kVeskPropertyOut bytes; the spare bytes
    // keep their 0xEE.
    expected.resize(fz::kVeskPropertyOut, 0x00);
    expected.resize(sizeof(out), 0xEE);
    EXPECT_EQ(Bytes(out, out + sizeof(out)), expected);

    link.reply(
            {0x20, 0x40, 0x08, 0x2D, 0x98, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x13, 0x4C});
    ASSERT_EQ(Vesk_get_property(152, out), 0);
    // The second reply replaces all of the first: '1.02' is gone, 42 sits at byte 4 and the
    // padding at byte 8 stays zero.
    EXPECT_EQ(Bytes(out, out + 9), (Bytes{0x98, 0x00, 0x00, 0x00, 42, 0x00, 0x00, 0x00, 0x00}));

    // A refused read leaves a cleared record, not the previous reply.
    link.reply(kNak);
    EXPECT_EQ(Vesk_get_property(152, out), -8);
    EXPECT_EQ(Bytes(out, out + fz::kVeskPropertyOut), Bytes(fz::kVeskPropertyOut, 0x00));
}

TEST(VeskProperties, ExtendedPropertyRequestAndRecordSizes) {
    FakeTransport link;
    link.reply(kAck);
    uint8_t out[fz::kVeskExtendedPropertyOut + 1];
    memset(out, 0xEE, sizeof(out));
    // An ACK with no payload yields an all-zero extended record, and the single spare byte past it
    // stays 0xEE.
    ASSERT_EQ(Vesk_get_extended_property_V1(0x0102, 152, out), 0);
    EXPECT_EQ(Bytes(out, out + fz::kVeskExtendedPropertyOut),
              Bytes(fz::kVeskExtendedPropertyOut, 0x00));
    EXPECT_EQ(out[fz::kVeskExtendedPropertyOut], 0xEE);

    // Each record ends with a 0x99 byte beyond its own extent; the expected packets stop before
    // it, so every send is sized by the record itself.
    const uint8_t number[] = {0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x99};
    const uint8_t empty[] = {0x10, 0x00, 0xFF, 0xFF, 0x99};
    const uint8_t extended[] = {0x05, 0x00, 0x01, 0x10, 0x00, 0x02, 0x00, 0x07, 0x08, 0x99};
    link.reply(kAck);
    EXPECT_EQ(Vesk_set_property(number), 0);
    link.reply(kAck);
    EXPECT_EQ(Vesk_set_property(empty), 0);
    link.reply(kAck);
    EXPECT_EQ(Vesk_set_extended_property_V1(extended), 0);
    EXPECT_EQ(link.messages(),
              (std::vector<Bytes>{
                      {0x20, 0x40, 0x05, 0x3E, 0x02, 0x01, 0x01, 0x98, 0x00, 0x57, 0xD9},
                      {0x20, 0x40, 0x08, 0x2A, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x35,
                       0x5E},
                      {0x20, 0x40, 0x04, 0x2A, 0x10, 0x00, 0xFF, 0xFF, 0x47, 0xF6},
                      {0x20, 0x40, 0x09, 0x3D, 0x05, 0x00, 0x01, 0x10, 0x00, 0x02, 0x00, 0x07, 0x08,
                       0xF5, 0xEA},
              }));

    // A record whose length cannot be announced is refused before anything is sent.
    std::vector<uint8_t> huge(4 + 0xFFFE, 0x00);
    // Bytes 2 and 3 make the record's length 0xFFFE, little-endian; with the four leading bytes
    // the payload would pass 0xFFFF, so -3 comes back and the message count stays at four.
    huge[2] = 0xFE;
    huge[3] = 0xFF;
    EXPECT_EQ(Vesk_set_property(huge.data()), -3);
    EXPECT_EQ(link.messages().size(), 4u);
    EXPECT_TRUE(link.pending().empty());
}

// The two packets differ only in their second byte and check value, the two states of the toggle.
const Bytes kData40 = {0x20, 0x40, 0x02, 0x50, 0xAA, 0xBB, 0x1A, 0xB5};
const Bytes kData41 = {0x20, 0x41, 0x02, 0x50, 0xAA, 0xBB, 0x27, 0x75};

TEST(VeskData, DataToggleDetectsRepeatedPackets) {
    FakeTransport link;
    link.reply(kAck);
    ASSERT_EQ(Vesk_open(1), 0);

    // Prefilled with 0xEE so that the zero written after the two data bytes shows.
    std::vector<uint8_t> buffer(fz::kVeskReceiveCapacity, 0xEE);
    link.reply(kData40);
    EXPECT_EQ(Vesk_get_data(buffer.data()), 0);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), (Bytes{0xAA, 0xBB, 0x00}));
    link.reply(kData40);
    // A repeat with the same toggle still gets its acknowledgement, as the three kAck messages
    // show, but returns -5.
    EXPECT_EQ(Vesk_get_data(buffer.data()), -5) << "same toggle: repeated";
    link.reply(kData41);
    EXPECT_EQ(Vesk_get_data(buffer.data()), 0);
    // The open request, then one acknowledgement per data packet.
    EXPECT_EQ(link.messages(),
              (std::vector<Bytes>{{0x20, 0x40, 0x01, 0x21, 0x01, 0x9D, 0xB4}, kAck, kAck, kAck}));
}

TEST(VeskData, UnexpectedOrBrokenPackets) {
    std::vector<uint8_t> buffer(fz::kVeskReceiveCapacity);
    {
        FakeTransport link;
        // An ACK arriving where data is expected gives -7 and nothing is sent back.
        link.reply(kAck);
        EXPECT_EQ(Vesk_get_data(buffer.data()), -7);
        EXPECT_TRUE(link.messages().empty());
    }
    {
        FakeTransport link;
        // A data packet with a changed last byte is answered with kNak and gives -8.
        link.reply({0x20, 0x40, 0x02, 0x50, 0xAA, 0xBB, 0x1A, 0xB6});
        EXPECT_EQ(Vesk_get_data(buffer.data()), -8);
        EXPECT_EQ(link.messages(), std::vector<Bytes>{kNak});
    }
    {
        FakeTransport link;
        // With no reply at all the result is -1, and no acknowledgement is sent.
        EXPECT_EQ(Vesk_get_data(buffer.data()), -1);
        EXPECT_TRUE(link.messages().empty());
    }
    {
        FakeTransport link;
        link.reply(kData41);
        // The read succeeds but writing its acknowledgement fails, and that write's -2 is the
        // result.
        link.failWrite(0, -2);
        EXPECT_EQ(Vesk_get_data(buffer.data()), -2) << "the acknowledgement failed";
    }
}

Bytes syncRequest(int sequence) {
    // The expected sync requests for sequences 0 to 3 differ only in one payload byte and the
    // check value.
    static const Bytes kRequests[] = {
            {0x20, 0x40, 0x01, 0x34, 0x00, 0x52, 0xE4},
            {0x20, 0x40, 0x01, 0x34, 0x01, 0x93, 0x24},
            {0x20, 0x40, 0x01, 0x34, 0x02, 0xD3, 0x25},
            {0x20, 0x40, 0x01, 0x34, 0x03, 0x12, 0xE5},
    };
    return kRequests[sequence];
}

// Acknowledgement whose payload starts with the sequence in its top two bits.
Bytes syncReply(int sequence) {
    static const Bytes kReplies[] = {
            {0x20, 0x40, 0x02, 0x2D, 0x00, 0x11, 0x74, 0x72},
            {0x20, 0x40, 0x02, 0x2D, 0x40, 0x11, 0x45, 0xB2},
            {0x20, 0x40, 0x02, 0x2D, 0x80, 0x11, 0x15, 0xB2},
            {0x20, 0x40, 0x02, 0x2D, 0xC0, 0x11, 0x24, 0x72},
    };
    return kReplies[sequence];
}

TEST(VeskData, SyncSequenceWrapsAfterFourRequests) {
    FakeTransport link;
    std::vector<uint8_t> buffer(fz::kVeskReceiveCapacity);
    std::vector<Bytes> expected;
    // Five rounds take the sequence through 0, 1, 2, 3 and back to 0, each round answered by its
    // own reply.
    for (int round = 0; round < 5; ++round) {
        const int sequence = round % 4;
        link.reply(syncReply(sequence));
        EXPECT_EQ(Vesk_send_GetDataSync(buffer.data()), 0);
        expected.push_back(syncRequest(sequence));
    }
    EXPECT_EQ(link.messages(), expected);
}

TEST(VeskData, SyncWaitsForThePacketOfItsSequence) {
    FakeTransport link;
    std::vector<uint8_t> buffer(fz::kVeskReceiveCapacity);

    // A stale packet first, then the one of sequence 0.
    link.reply(syncReply(2));
    link.reply(syncReply(0));
    ASSERT_EQ(Vesk_send_GetDataSync(buffer.data()), 0);
    // The buffer holds the payload of the sequence-0 reply, not that of the stale one.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 2), (Bytes{0x00, 0x11}));

    // Sequence 1 now; the engine never sends it: the failed read is the result.
    link.reply(syncReply(3));
    EXPECT_EQ(Vesk_send_GetDataSync(buffer.data()), -1);
    // The sequence did not advance.
    link.reply(syncReply(1));
    EXPECT_EQ(Vesk_send_GetDataSync(buffer.data()), 0);

    // Sequence 2: a data packet where an acknowledgement was expected.
    link.reply(syncReply(0));
    link.reply({0x20, 0x40, 0x02, 0x50, 0x00, 0x11, 0xE4, 0x6A});
    EXPECT_EQ(Vesk_send_GetDataSync(buffer.data()), -4);

    link.reply(kNak);
    EXPECT_EQ(Vesk_send_GetDataSync(buffer.data()), -8);

    // The sequence advances only on success: request 1 goes out around the -1 and again, and
    // request 2 goes out for both the -4 and the -8.
    EXPECT_EQ(link.messages(), (std::vector<Bytes>{syncRequest(0), syncRequest(1), syncRequest(1),
                                                   syncRequest(2), syncRequest(2)}));
}

TEST(VeskFiles, OpenFileSendsTheNameAndReturnsTheReplyFields) {
    FakeTransport link;
    int32_t handle = 0;
    const char name[] = "ABCDEFGHIJKLMNOPQRST"; // 20 bytes
    // A 20-byte name or a negative length is refused with -3 before anything is queued or sent,
    // and the handle is set to -1.
    EXPECT_EQ(Vesk_open_file(&handle, name, 20), -3);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(Vesk_open_file(&handle, name, -1), -3);
    EXPECT_TRUE(link.pending().empty());
    EXPECT_TRUE(link.messages().empty());

    link.reply({0x20, 0x40, 0x09, 0x2D, 0x00, 0x05, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x18,
                0x92});
    // The request ends with the name and a terminating zero byte; the reply's two numbers come
    // back as the handle 5 and the result 9.
    EXPECT_EQ(Vesk_open_file(&handle, "AB", 2), 9);
    EXPECT_EQ(handle, 5);
    EXPECT_EQ(link.messages(), (std::vector<Bytes>{{0x20, 0x40, 0x07, 0x35, 0x00, 0x00, 0x00, 0x00,
                                                    0x41, 0x42, 0x00, 0xF7, 0x7C}}));

    link.reply(kNak);
    // An empty name still sends its terminator, and a refusal resets the handle to -1.
    EXPECT_EQ(Vesk_open_file(&handle, "", 0), -8);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(link.messages().back(),
              (Bytes{0x20, 0x40, 0x05, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x9E}));
}

TEST(VeskFiles, WriteReadAndClose) {
    FakeTransport link;
    const uint8_t data[] = {0xCA, 0xFE};
    // A count of 4097 or a negative count is refused with -3, for writes and reads alike, without
    // any traffic.
    EXPECT_EQ(Vesk_write_file(3, 0, 4097, data), -3);
    EXPECT_EQ(Vesk_write_file(3, 0, -1, data), -3);
    uint8_t out[8];
    EXPECT_EQ(Vesk_read_file(3, 0, 4097, out), -3);
    EXPECT_TRUE(link.pending().empty());

    link.reply({0x20, 0x40, 0x05, 0x2D, 0x00, 0x02, 0x00, 0x00, 0x00, 0x16, 0xFE});
    EXPECT_EQ(Vesk_write_file(3, 0, 2, data), 2);

    // The reply announces 6 bytes; only the 4 requested are copied.
    memset(out, 0xEE, sizeof(out));
    link.reply({0x20, 0x40, 0x0B, 0x2D, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                0x06, 0xC6, 0xBF});
    EXPECT_EQ(Vesk_read_file(3, 16, 4, out), 4);
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x01, 0x02, 0x03, 0x04, 0xEE}));

    // It announces 6 but carries 2.
    memset(out, 0xEE, sizeof(out));
    link.reply({0x20, 0x40, 0x07, 0x2D, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x02, 0x17, 0x55});
    EXPECT_EQ(Vesk_read_file(3, 16, 4, out), 2);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x01, 0x02, 0xEE}));

    // A negative count copies nothing.
    link.reply({0x20, 0x40, 0x07, 0x2D, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x17, 0x0C});
    // A negative announced count gives 0 and leaves out as the previous read left it.
    EXPECT_EQ(Vesk_read_file(3, 16, 4, out), 0);
    EXPECT_EQ(out[0], 0x01);

    link.reply(kAck);
    EXPECT_EQ(Vesk_close_file(7), 0);
    link.reply(kNak);
    EXPECT_EQ(Vesk_read_file(3, 16, 4, out), -8);

    const Bytes readRequest = {0x20, 0x40, 0x0C, 0x37, 0x03, 0x00, 0x00, 0x00, 0x04,
                               0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x47, 0x03};
    // The three reads with the same arguments send the same request, and the refused read after
    // close sends it again; close carries only the handle.
    EXPECT_EQ(link.messages(), (std::vector<Bytes>{
                                       {0x20, 0x40, 0x0E, 0x36, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xCA, 0xFE, 0x06, 0x3F},
                                       readRequest,
                                       readRequest,
                                       readRequest,
                                       {0x20, 0x40, 0x04, 0x38, 0x07, 0x00, 0x00, 0x00, 0xFB, 0xF1},
                                       readRequest,
                               }));
}

TEST(VeskFiles, LargestFileWriteUsesTheTwoByteLength) {
    FakeTransport link;
    std::vector<uint8_t> data(fz::kVeskMaxFileData, 0x00);
    link.reply(kAck);
    EXPECT_EQ(Vesk_write_file(1, 0, fz::kVeskMaxFileData, data.data()), 0);
    // File writes put 12 bytes before the data, as the earlier two-byte write's 14-byte payload
    // shows, so these 4108 bytes carry 4096 bytes of data and need the two-byte length form.
    ASSERT_EQ(link.messages().size(), 1u);
    // 4108 = 0x100C bytes of payload.
    EXPECT_EQ(Bytes(link.messages()[0].begin(), link.messages()[0].begin() + 5),
              (Bytes{0x20, 0x42, 0x0C, 0x10, 0x36}));
}

} // namespace
