// The engine bridge: enable and bridge frames byte for byte, and how CPLD replies are judged.
#include <functional>

#include <gtest/gtest.h>

#include "cpld/cpld_commands.h"
#include "cpld_test_support.h"
#include "update_sessions.h"

namespace qz2test {
namespace {

// Fixture for calls into the engine bridge: it installs a fake I2C engine that records every
// transfer and answers with queued replies, and it points global_wa at a LowLevelAccess while the
// test runs. The members are built before the constructor body runs, so global_wa never points at
// an unbuilt object. The destructor clears it before the members are destroyed, so a later test
// never sees a dangling pointer.
class Bridge : public UpdaterTest {
  protected:
    Bridge() { global_wa = &access; }
    ~Bridge() override { global_wa = nullptr; }

    std::shared_ptr<cvtest::FakeI2cEngine> engine = cvtest::FakeI2cEngine::install();
    QZ2::LowLevelAccess access;
};

// Each enable frame is FA, a value and a checksum that makes the three bytes sum to zero modulo
// 256: FA + 01 + 05 = 0x100 and FA + 00 + 06 = 0x100. Each write is followed by a four-byte read,
// and both calls return 1 on these answers.
TEST_F(Bridge, EnableFramesAndTheirAnswers) {
    EXPECT_EQ(1, EnableHardware());
    EXPECT_EQ(1, DisableHardware());
    const std::vector<cvtest::I2cMessage> expected = {
            {0x5C, kWrite, {0xFA, 0x01, 0x05}},
            {0x5C, kRead, {0xFF, 0xFF, 0xFF, 0xFF}},
            {0x5C, kWrite, {0xFA, 0x00, 0x06}},
            {0x5C, kRead, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    EXPECT_EQ(expected, engine->messages());
}

// A bridge frame is 53, the command length, the reply length, the command and a checksum. The ISC
// enable has 3 command bytes (C6 08 00), and 53 + 03 + 00 + C6 + 08 + 00 = 0x124, so its checksum
// is 0xDC. The program frame carries 4 command bytes plus 16 data bytes, hence length 0x14, and
// its checksum B0 brings the whole sum to 0x200.
TEST_F(Bridge, CommandFramesCarryOpcodeOperandsAndData) {
    const uint8_t offline[2] = {0x08, 0x00};
    EXPECT_EQ(1, XcpldDeviceIscEnableCommand(offline));

    Bytes data;
    for (uint8_t i = 0; i < 16; ++i)
        data.push_back(i);
    // cmdDataTable is global state shared by every test, so the data pointer is lent for one send
    // and cleared straight after; no later test can then send through a dead buffer.
    CpldCommand& program = cmdDataTable[LSC_PROG_INCR_NV];
    program.data = data.data();
    EXPECT_EQ(1, sendCpldCommandFromBridgeDevice(&program, nullptr, nullptr));
    program.data = nullptr;

    Bytes programFrame = {0x53, 0x14, 0x00, 0x70, 0x00, 0x00, 0x01};
    programFrame.insert(programFrame.end(), data.begin(), data.end());
    programFrame.push_back(0xB0);
    EXPECT_EQ((std::vector<Bytes>{{0x53, 0x03, 0x00, 0xC6, 0x08, 0x00, 0xDC}, programFrame}),
              writes(engine->messages()));
    // Commands without a reply read the two header bytes only.
    for (const cvtest::I2cMessage& m : engine->messages()) {
        if (m.isRead()) {
            EXPECT_EQ(2u, m.bytes.size());
        }
    }
}

// The three queued replies answer the three reads in order: the program command's bare header, an
// all-zero status read (3C) and the user-code read-back (C0). Both read frames ask for 4 reply
// bytes (third byte 04). The call returns 1 only because the read-back returns the four bytes just
// written.
TEST_F(Bridge, UserCodeIsProgrammedAsFourBytesThenReadBack) {
    const uint8_t code[4] = {0x12, 0x34, 0x56, 0x78};
    engine->queueReply({0x53, 0x80});
    engine->queueReply({0x53, 0x80, 0x00, 0x00, 0x00, 0x00});
    engine->queueReply({0x53, 0x80, 0x12, 0x34, 0x56, 0x78});
    EXPECT_EQ(1, XcpldDeviceProgUserCode(code));
    const std::vector<cvtest::I2cMessage> expected = {
            {0x5C,
             kWrite,
             {0x53, 0x08, 0x00, 0xC2, 0x00, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78, 0xCF}},
            {0x5C, kRead, {0x53, 0x80}},
            {0x5C, kWrite, {0x53, 0x04, 0x04, 0x3C, 0x00, 0x00, 0x00, 0x69}},
            {0x5C, kRead, {0x53, 0x80, 0x00, 0x00, 0x00, 0x00}},
            {0x5C, kWrite, {0x53, 0x04, 0x04, 0xC0, 0x00, 0x00, 0x00, 0xE5}},
            {0x5C, kRead, {0x53, 0x80, 0x12, 0x34, 0x56, 0x78}},
    };
    EXPECT_EQ(expected, engine->messages());
}

// Each case queues the 53 80 header plus its reply and checks the return value, the ready flag,
// and that the bytes after the header land in the caller's buffer. ID rows compare the reply with
// the row's expected bytes and leave ready at its 0xEE start. The busy row tests bit 7 (0x80 is
// busy, 0x7F is ready). The status row is ready only when bits 0x3000 are clear, so 00 00 20 00 is
// not ready and FF FF CF FF is.
TEST_F(Bridge, RepliesAreComparedOrTestedAgainstTheBusyMask) {
    const uint8_t id[4] = {0x41, 0x2B, 0x30, 0x43};
    const struct {
        const char* name;
        CpldRow row;
        Bytes reply; // after the two header bytes
        int result;
        uint8_t ready;
    } cases[] = {
            {"ID matches", IDCODE_PUB, {0x41, 0x2B, 0x30, 0x43}, 1, 0xEE},
            {"ID differs", IDCODE_PUB, {0x41, 0x2B, 0x30, 0x42}, 0, 0xEE},
            {"busy", LSC_CHECK_BUSY, {0x80}, 1, 0},
            {"ready", LSC_CHECK_BUSY, {0x7F}, 1, 1},
            {"status failed", LSC_READ_STATUS, {0x00, 0x00, 0x20, 0x00}, 1, 0},
            {"status clear", LSC_READ_STATUS, {0xFF, 0xFF, 0xCF, 0xFF}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes answer = {0x53, 0x80};
        answer.insert(answer.end(), c.reply.begin(), c.reply.end());
        engine->queueReply(answer);
        // The expected pointer is set on every row but only the ID row is judged by it; it is
        // reset after the call because the table outlives this test.
        cmdDataTable[c.row].expected = id;
        uint8_t reply[16] = {};
        uint8_t ready = 0xEE;
        EXPECT_EQ(c.result, sendCpldCommandFromBridgeDevice(&cmdDataTable[c.row], reply, &ready));
        cmdDataTable[c.row].expected = nullptr;
        EXPECT_EQ(c.ready, ready);
        EXPECT_EQ(c.reply, Bytes(reply, reply + c.reply.size()));
    }
    // The status check reads the four bytes big-endian.
    engine->queueReply({0x53, 0x80, 0x00, 0x00, 0x10, 0x00});
    // The status 0x00001000 masked with 0x3000 gives 0x1000. That differs from a first argument of
    // 0, so the call returns 0, and it equals a first argument of 0x1000, so the call returns 1.
    EXPECT_EQ(0, XcpldDeviceReadStatusCommand(0, 0x3000));
    engine->queueReply({0x53, 0x80, 0x00, 0x00, 0x10, 0x00});
    EXPECT_EQ(1, XcpldDeviceReadStatusCommand(0x1000, 0x3000));
}

// Frames longer than the bridge carries are refused before any transfer: a raw block of 21 bytes,
// a program row with no data pointer, and a row of 17 data bytes, one more than the 16 in the
// frame above. The row is a copy, so the table entry stays untouched.
TEST_F(Bridge, OversizedCommandsAreNotSent) {
    CpldCommandBlock block{};
    block.length = 21;
    EXPECT_EQ(0, sendProgramCpld(&block));
    CpldCommand row = cmdDataTable[LSC_PROG_INCR_NV];
    EXPECT_EQ(0, sendCpldCommandFromBridgeDevice(&row, nullptr, nullptr)); // no data pointer
    row.dataLength = 17;
    const uint8_t data[17] = {};
    row.data = data;
    EXPECT_EQ(0, sendCpldCommandFromBridgeDevice(&row, nullptr, nullptr));
    EXPECT_TRUE(engine->messages().empty());
}

TEST_F(Bridge, LengthsBeyondTheCallersBytesAreNotSent) {
    // The table is writable: a reply or data length its caller cannot hold is refused unsent.
    const uint8_t four[4] = {0x41, 0x2B, 0x30, 0x43};
    // Each case overrides one length of a table row, with 0 keeping the row's own length, and
    // lists the opcodes expected to go out before the call gives up.
    const struct {
        const char* name;
        CpldRow row;
        uint8_t reply; // 0: the row's own
        uint16_t data; // 0: the row's own
        std::function<int()> call;
        Bytes sent; // opcodes
    } cases[] = {
            {"ID reply of 5", IDCODE_PUB, 5, 0, [&] { return XcpldDeviceVerifyID(four); }, {}},
            {"ID reply of 17", IDCODE_PUB, 17, 0, [&] { return XcpldDeviceVerifyID(four); }, {}},
            {"ID reply of 20", IDCODE_PUB, 20, 0, [&] { return XcpldDeviceVerifyID(four); }, {}},
            {"busy reply of 2",
             LSC_CHECK_BUSY,
             2,
             0,
             [] { return XcpldDeviceEraseCommandAndCheckBusy(0x01, 1); },
             {0x0E}},
            {"busy reply of 20",
             LSC_CHECK_BUSY,
             20,
             0,
             [] { return XcpldDeviceEraseCommandAndCheckBusy(0x01, 1); },
             {0x0E}},
            {"status reply of 5",
             LSC_READ_STATUS,
             5,
             0,
             [] { return XcpldDeviceReadStatusCommand(0, 0); },
             {}},
            {"status reply of 20",
             LSC_READ_STATUS,
             20,
             0,
             [] { return XcpldDeviceReadStatusCommand(0, 0); },
             {}},
            {"user code of 5",
             ISC_PROGRAM_USERCODE,
             0,
             5,
             [&] { return XcpldDeviceProgUserCode(four); },
             {}},
            {"user code of 8",
             ISC_PROGRAM_USERCODE,
             0,
             8,
             [&] { return XcpldDeviceProgUserCode(four); },
             {}},
            {"user code of 16",
             ISC_PROGRAM_USERCODE,
             0,
             16,
             [&] { return XcpldDeviceProgUserCode(four); },
             {}},
    };
    // The row is saved and restored around each call, so one case's length never reaches the next
    // case or test. The busy cases still send the erase 0E, because the refusal comes at the busy
    // check that follows it; the ID, status and user-code cases send nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine->clearMessages();
        CpldCommand& row = cmdDataTable[c.row];
        const CpldCommand saved = row;
        if (c.reply != 0) row.replyLength = c.reply;
        if (c.data != 0) row.dataLength = c.data;
        EXPECT_EQ(0, c.call());
        row = saved;
        EXPECT_EQ(c.sent, bridgeOpcodes(engine->messages()));
    }
    // Within the caller's bytes the same commands go out.
    engine->clearMessages();
    engine->queueReply({0x53, 0x80, 0x41, 0x2B, 0x30, 0x43});
    EXPECT_EQ(1, XcpldDeviceVerifyID(four));
    engine->queueReply({0x53, 0x80, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(1, XcpldDeviceReadStatusCommand(0, 0x3000));
    // Once the overrides are undone, a 4-byte ID read (E0) and a 4-byte status read (3C) go out as
    // normal.
    EXPECT_EQ((Bytes{0xE0, 0x3C}), bridgeOpcodes(engine->messages()));
}

// With global_wa null, both calls return 0 before the engine sees a single transfer.
TEST_F(Bridge, NoEngineAccessSendsNothing) {
    global_wa = nullptr;
    EXPECT_EQ(0, EnableHardware());
    const uint8_t id[4] = {};
    EXPECT_EQ(0, XcpldDeviceVerifyID(id));
    EXPECT_TRUE(engine->messages().empty());
}

// After failTransfers(1), the failing transfer surfaces from EnableHardware as std::runtime_error
// rather than as a 0 return.
TEST_F(Bridge, I2cFailureIsRaised) {
    engine->failTransfers(1);
    EXPECT_THROW(EnableHardware(), std::runtime_error);
}

} // namespace
} // namespace qz2test
