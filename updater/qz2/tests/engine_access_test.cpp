// Byte level and command level of the updater against fake engines: frames on the wire, reply
// checks, the shared query buffer, power node and update file.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "cvtest/fake_i2c_engine.h"
#include "engine_records.h"
#include "low_level_access.h"
#include "manager.h"
#include "qz2_test_support.h"

namespace qz2test {
namespace {

using cvtest::FakeI2cEngine;
using cvtest::FakeImagerEngine;
using cvtest::I2cMessage;
using testing::ElementsAre;
using testing::StrEq;

// Sysfs node that EnablePower and ResetPower write to; PowerNodeFailures checks that a failed call
// never creates it, then links it to /dev/full so that opening it works but writing fails.
constexpr char kPowerNode[] = "/sys/devices/platform/cv-scan/power_enable";

// Expects `work` to raise a runtime error with exactly `text`.
template <typename Work>
void expectError(const char* text, Work&& work) {
    // Only std::runtime_error is caught, so any other exception type escapes and fails the test.
    // If `work` returns normally, ADD_FAILURE records a failure that does not stop the test, and
    // the checks after it still run.
    try {
        work();
        ADD_FAILURE() << "no error, expected \"" << text << "\"";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(text, e.what());
    }
}

// `access` is declared before `manager`, so it is built before `manager` receives its address and
// destroyed after it. Tests use both levels: `manager` for commands with records, `access` for raw
// frames, power and the update file.
class Access : public UpdaterTest {
  protected:
    QZ2::LowLevelAccess access;
    QZ2::Manager manager{&access};
};

// Each query is one write and one read of header plus reply. The firmware version read is 16 bytes
// (a 4-byte header plus the 12 reply bytes of FIRMWARE_VERSION). The compatibility read is 5 bytes
// (header plus 1).
TEST_F(Access, QueriesAreFramedWithTheirChecksumAndReadWhole) {
    auto engine = FakeI2cEngine::install();
    engine->queueReply(
            {0x40, 0x80, 0x0A, 0x00, 'A', 'P', 'P', 'L', '1', '.', '2', '.', '0', '.', '1', 0xFF});
    engine->queueReply({0x40, 0x80, 0x26, 0x4E, 0x07});

    // All 12 reply bytes are copied into the text, so the trailing 0xFF stays part of the returned
    // string.
    EXPECT_THAT(manager.GetFirmwareVersion(), StrEq("APPL1.2.0.1\xFF"));
    EXPECT_EQ(0x07, manager.GetCompatibilityID());
    const auto m = engine->messages();
    ASSERT_EQ(4u, m.size());
    // The last byte makes the frame sum to zero modulo 256: 0x40 + 0x0A + 0x00 = 0x4A, and 0x4A +
    // 0xB6 = 0x100.
    EXPECT_EQ((I2cMessage{0x5C, kWrite, {0x40, 0x0A, 0x00, 0xB6}}), m[0]);
    EXPECT_TRUE(m[1].isRead());
    EXPECT_EQ(16u, m[1].bytes.size());
    // The fake engine timestamps each message. Equal times mean the read followed the write with
    // no delay, unlike the delay argument of SendReceiveWithChecksum below.
    EXPECT_EQ(m[0].atNs, m[1].atNs); // no pause between write and read
    // 0x40 + 0x26 + 0x4E = 0xB4, so the checksum is 0x100 - 0xB4 = 0x4C.
    EXPECT_EQ((I2cMessage{0x5C, kWrite, {0x40, 0x26, 0x4E, 0x4C}}), m[2]);
    EXPECT_EQ((I2cMessage{0x5C, kRead, {0x40, 0x80, 0x26, 0x4E, 0x07}}), m[3]);
}

struct Refusal {
    const char* name;
    Bytes header; // command, status, echo
};

class Refused : public Access, public testing::WithParamInterface<Refusal> {};

// The reply is padded to 16 bytes with 0x31 so that only the header differs from a good reply. It
// is queued twice, once for each query. A refusal gives nullptr for text and 0xFF for an id.
TEST_P(Refused, QueriesGiveNoTextAndNoId) {
    auto engine = FakeI2cEngine::install();
    Bytes reply = GetParam().header;
    reply.resize(16, 0x31);
    engine->queueReply(reply);
    engine->queueReply(reply);
    EXPECT_EQ(nullptr, manager.GetFirmwareVersion());
    EXPECT_EQ(0xFF, manager.GetCompatibilityID());
}

// A good header is 0x40, 0x80, then the echo of the query. Each row changes one part: status 0x82
// or 0x84, command 0x41, or echo 0x0B. The echo is that of the firmware version query, so for
// GetCompatibilityID (echo 0x26 0x4E) every row also carries a mismatched echo.
INSTANTIATE_TEST_SUITE_P(Replies, Refused,
                         testing::Values(Refusal{"Nack", {0x40, 0x82, 0x0A, 0x00}},
                                         Refusal{"ChecksumError", {0x40, 0x84, 0x0A, 0x00}},
                                         Refusal{"OtherCommand", {0x41, 0x80, 0x0A, 0x00}},
                                         Refusal{"WrongEcho", {0x40, 0x80, 0x0B, 0x00}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both queries return a pointer into the same manager buffer. The second answer overwrites the
// first, so the earlier `version` pointer now reads the family text.
TEST_F(Access, EveryQueryReusesOneBuffer) {
    auto engine = FakeImagerEngine::install();
    const char* version = manager.GetFirmwareVersion();
    ASSERT_NE(nullptr, version);
    // Only 11 characters are compared, because the version reply may carry more bytes after the
    // text (as the 0xFF above shows).
    EXPECT_EQ(0, strncmp(version, "APPL1.2.0.1", 11));
    const char* family = manager.GetFamilyID();
    EXPECT_EQ(version, family);
    EXPECT_STREQ("KR7342", version);
}

TEST_F(Access, ShortReplyVectorIsRefusedAfterTheExchange) {
    auto engine = FakeImagerEngine::install();
    std::vector<uint8_t> reply;
    expectError("bad reply buffer size", [&] {
        // The vector is empty, but FAMILY_ID has a 7-byte reply. The write and read still happen
        // (2 messages), and the size check raises afterwards.
        manager.SendCommand(QZ2::kGetCameraParam, QZ2::GET_CAMERA_PARAM::FAMILY_ID, &reply);
    });
    EXPECT_EQ(2u, engine->messages().size());
    // A record without reply data needs no vector room.
    EXPECT_TRUE(manager.SendCommand(QZ2::kStartBootloader, QZ2::START_BOOTLOADER::MAGIC, &reply));
}

// The first frame byte is used as the bus address and is not written. The checksum covers only the
// bytes written: 0x100 - (0xFA + 0x01) = 0x05.
TEST_F(Access, ChecksumFramesDropTheAddressByte) {
    auto engine = FakeI2cEngine::install();
    engine->queueReply({0xAB, 0xCD});
    const uint8_t frame[] = {0x5C, 0xFA, 0x01};
    uint8_t reply[2] = {};
    EXPECT_TRUE(access.SendReceiveWithChecksum(frame, 3, reply, 2, 5));
    const auto m = engine->messages();
    ASSERT_EQ(2u, m.size());
    EXPECT_EQ((I2cMessage{0x5C, kWrite, {0xFA, 0x01, 0x05}}), m[0]);
    // The last argument is a pause in milliseconds between write and read: 5 ms shows up as
    // 5,000,000 ns on the fake clock.
    EXPECT_EQ(5000000u, m[1].atNs - m[0].atNs);
    EXPECT_THAT(reply, ElementsAre(0xAB, 0xCD));

    // 32 bytes fit the frame buffer.
    Bytes full(32, 0x01);
    // With no reply buffer and length 0 there is only a write, so the count goes from 2 to 3.
    // Dropping the address leaves 31 bytes of 0x01, which sum to 0x1F, so the checksum is 0x100 -
    // 0x1F = 0xE1.
    EXPECT_TRUE(access.SendReceiveWithChecksum(full.data(), 32, nullptr, 0, 0));
    ASSERT_EQ(3u, engine->messages().size());
    Bytes sent(31, 0x01);
    sent.push_back(0xE1);
    EXPECT_EQ(sent, engine->messages()[2].bytes);
}

// Lengths 33 and 0 are refused before anything reaches the bus. With exceptions off the same check
// answers false instead of raising.
TEST_F(Access, ChecksumFramesOutsideTheBufferAreRefusedUnsent) {
    auto engine = FakeI2cEngine::install();
    const Bytes big(33, 0x01);
    expectError("I2C writing",
                [&] { access.SendReceiveWithChecksum(big.data(), 33, nullptr, 0, 0); });
    expectError("I2C writing",
                [&] { access.SendReceiveWithChecksum(big.data(), 0, nullptr, 0, 0); });
    access.ThrowExceptions(false);
    EXPECT_FALSE(access.SendReceiveWithChecksum(big.data(), 1000, nullptr, 0, 0));
    EXPECT_TRUE(engine->messages().empty());
}

TEST_F(Access, FailedTransfersRaiseTheirTextOrAnswerFalse) {
    // Before FakeI2cEngine::install no device node exists, so the very first write already fails.
    expectError("I2C writing", [&] { manager.GetFirmwareVersion(); }); // no node at all
    auto engine = FakeI2cEngine::install();
    // The responder fails the one transfer after each message, so the write succeeds and its read
    // raises "I2C reading".
    engine->setResponder([](FakeI2cEngine& e, const I2cMessage&) { e.failTransfers(1); });
    expectError("I2C reading", [&] { manager.GetFirmwareVersion(); });
    uint8_t byte = 0;
    access.ThrowExceptions(false);
    EXPECT_FALSE(access.SendReceive(&byte, 1, &byte, 1, 0));
    engine->setResponder(nullptr);
    // An exchange with nothing to write or read succeeds once the responder no longer fails
    // transfers.
    EXPECT_TRUE(access.SendReceive(nullptr, 0, nullptr, 0, 0));
}

TEST_F(Access, ChannelFallsBackToTheSecondNodePerMessage) {
    // Only the second node, /dev/quarzo, exists. Each message tries the first node and falls back
    // without logging.
    auto engine = FakeImagerEngine::install("/dev/quarzo");
    EXPECT_TRUE(QZ2::IsApplication(manager.GetFirmwareVersion()));
    EXPECT_EQ(2u, engine->messages().size());
    EXPECT_TRUE(log.lines().empty()); // silent

    // Once the first node is there, it takes the messages.
    auto first = FakeImagerEngine::install("/dev/zevo_vaz");
    EXPECT_EQ(0x01, manager.GetCompatibilityID());
    EXPECT_EQ(2u, first->messages().size());
    EXPECT_EQ(2u, engine->messages().size());
}

// Each call writes one character: '0' for off, '1' for on, '2' for reset. After these writes the
// fake engine reports bootloader mode.
TEST_F(Access, PowerNodeTakesOneCharacterPerCall) {
    auto engine = FakeImagerEngine::install();
    EXPECT_TRUE(access.EnablePower(false));
    EXPECT_TRUE(access.EnablePower(true));
    EXPECT_TRUE(access.ResetPower());
    EXPECT_EQ("012", engine->powerWrites());
    EXPECT_EQ(FakeImagerEngine::Mode::kBootloader, engine->mode());
}

TEST_F(Access, PowerNodeFailures) {
    expectError("EnablePower() init", [&] { access.EnablePower(true); });
    expectError("ResetPower() init", [&] { access.ResetPower(); });
    // The failed calls open the node without creating it, so no file is left behind.
    EXPECT_FALSE(root.exists(kPowerNode)); // never created
    access.ThrowExceptions(false);
    EXPECT_FALSE(access.EnablePower(false));

    root.makeDir("/sys/devices/platform/cv-scan");
    root.linkToDevFull(kPowerNode);
    access.ThrowExceptions(true);
    // Opening /dev/full succeeds but the write fails with no space left. This case only answers
    // false, even with exceptions on; only a failed open raises.
    EXPECT_FALSE(access.EnablePower(true)); // opened, write failed: no error raised
    EXPECT_FALSE(access.ResetPower());
}

// The update file holds 10 bytes. Its descriptor is close-on-exec. Its length stays 10 after a
// read, and each read starts from offset 0. Asking for 11 bytes fails because the file holds one
// byte fewer.
TEST_F(Access, UpdateFileIsMeasuredThenReadFromItsStart) {
    const std::string path = updateFile("0003AABBCC");
    ASSERT_TRUE(access.SetUpdateFile(path.c_str()));
    EXPECT_EQ(1, closeOnExec(path));
    EXPECT_EQ(10, access.GetUpdateFileLength());
    char text[11] = {};
    ASSERT_TRUE(access.GetUpdateFileBuffer(reinterpret_cast<uint8_t*>(text), 10));
    EXPECT_STREQ("0003AABBCC", text);
    EXPECT_EQ(10, access.GetUpdateFileLength());
    expectError("can't read input file", [&] {
        access.GetUpdateFileBuffer(reinterpret_cast<uint8_t*>(text), 11); // one byte short
    });
}

TEST_F(Access, UpdateFileErrors) {
    uint8_t byte;
    expectError("no update file set", [&] { access.GetUpdateFileLength(); });
    expectError("no update file set", [&] { access.GetUpdateFileBuffer(&byte, 1); });
    expectError("can't open input file", [&] { access.SetUpdateFile("/nonexistent/update"); });
    access.ThrowExceptions(false);
    // With exceptions off, a null path answers false and leaves no file set, so the length reads
    // as 0.
    EXPECT_FALSE(access.SetUpdateFile(nullptr));
    EXPECT_EQ(0, access.GetUpdateFileLength());
    // Only a regular file is taken; a link to one is.
    root.makeDir("/data/dir");
    root.makeFifo("/data/fifo");
    EXPECT_FALSE(access.SetUpdateFile(root.path("/data/dir").c_str()));
    EXPECT_FALSE(access.SetUpdateFile(root.path("/data/fifo").c_str()));
    EXPECT_EQ(0, access.GetUpdateFileLength()); // nothing set
    root.write("/data/update.hex", "00");
    ASSERT_EQ(0, symlink(root.path("/data/update.hex").c_str(), root.path("/data/link").c_str()));
    // The link's target is a regular file, so it is accepted, and its length is that of the
    // target's 2 bytes.
    EXPECT_TRUE(access.SetUpdateFile(root.path("/data/link").c_str()));
    EXPECT_EQ(2, access.GetUpdateFileLength());
}

TEST(Checksum, MakesTheFrameSumZero) {
    const struct {
        Bytes bytes;
        uint8_t checksum;
    } cases[] = {{{0x40, 0x0A, 0x00}, 0xB6}, {{0x40, 0x26, 0x4E}, 0x4C},
                 {{0xFA, 0x01}, 0x05},       {{}, 0x00},
                 {{0x80, 0x80}, 0x00},       {{0xFF}, 0x01}};
    // The length parameter is a uint8_t, so the size is narrowed here.
    for (const auto& c : cases)
        EXPECT_EQ(c.checksum,
                  QZ2::GetChecksum(c.bytes.data(), static_cast<uint8_t>(c.bytes.size())));
}

// The first four characters must match exactly and in the same case. A shorter string or nullptr
// gives false.
TEST(VersionText, ClassesByItsFirstFourCharacters) {
    EXPECT_TRUE(QZ2::IsBootloader("BOOT"));
    EXPECT_TRUE(QZ2::IsBootloader("BOOT0.9\xFF"));
    EXPECT_FALSE(QZ2::IsBootloader("BOO"));
    EXPECT_FALSE(QZ2::IsBootloader("boot1"));
    EXPECT_FALSE(QZ2::IsBootloader(nullptr));
    EXPECT_TRUE(QZ2::IsApplication("APPL1.2.0.1"));
    EXPECT_FALSE(QZ2::IsApplication("BOOT"));
    EXPECT_FALSE(QZ2::IsApplication(nullptr));
}

} // namespace
} // namespace qz2test
