// The engine command channel on a fake I2C engine, and the firmware-generation probe.
#include <cstdint>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_channel.h"
#include "engine_test_support.h"

using cvtest::FakeI2cEngine;
using cvtest::I2cMessage;
using testing::ElementsAre;

namespace imagertest {
namespace {

using Bytes = std::vector<uint8_t>;

// Flag values of an I2C message: 0 for a write, I2C_M_RD for a read.
constexpr uint16_t kWrite = 0;
constexpr uint16_t kRead = 1; // I2C_M_RD

// Type 6 is accepted and not probed, so getting the table sends nothing to the engine.
class Channel : public EngineTest {
  protected:
    scan_engine_device* table() {
        setReaderType(6);
        return getscanengine(4);
    }
};

// Both commands go out as single messages to 0x5C whatever address is passed; the sixth reply
// byte, beyond the five queued, reads back as 0xFF.
TEST_F(Channel, CommandsAreSingleMessagesToTheEngineAddress) {
    auto engine = FakeI2cEngine::install();
    scan_engine_device* t = table();
    ASSERT_NE(nullptr, t);
    engine->queueReply({0x40, 0x80, 0x24, 0x4E, 0x31});

    unsigned char command[] = {0x40, 0x24, 0x4E, 0x4E};
    EXPECT_EQ(1, t->write_command(0x11, command, sizeof(command))); // address not used
    unsigned char reply[6] = {};
    EXPECT_EQ(1, t->read_command(0x22, reply, sizeof(reply)));

    EXPECT_THAT(engine->messages(),
                ElementsAre(I2cMessage{0x5C, kWrite, {0x40, 0x24, 0x4E, 0x4E}},
                            I2cMessage{0x5C, kRead, {0x40, 0x80, 0x24, 0x4E, 0x31, 0xFF}}));
    EXPECT_THAT(reply, ElementsAre(0x40, 0x80, 0x24, 0x4E, 0x31, 0xFF));
}

// With no device, each call fails, whether through the table or direct, and logs the open failure,
// four times in all.
TEST_F(Channel, MissingDeviceFailsEveryCommand) {
    scan_engine_device* t = table();
    ASSERT_NE(nullptr, t);
    unsigned char data[4] = {};
    EXPECT_EQ(0, t->write_command(0x5C, data, sizeof(data)));
    EXPECT_EQ(0, t->read_command(0x5C, data, sizeof(data)));
    EXPECT_EQ(0, WriteCmd(0x5C, data, sizeof(data)));
    EXPECT_EQ(0, ReadCmd(0x5C, data, sizeof(data)));
    EXPECT_EQ(4, log.count("Unable to open misc device /dev/zevo_vaz"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kI2c, "Unable to open misc device /dev/zevo_vaz"));
}

// With two failed transfers, each command answers 0, reports the errno text on stderr and an error
// line in the log, and records no message.
TEST_F(Channel, FailedTransferIsReportedOnBothStreams) {
    auto engine = FakeI2cEngine::install();
    scan_engine_device* t = table();
    ASSERT_NE(nullptr, t);
    engine->failTransfers(2);
    unsigned char data[2] = {1, 2};
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, t->write_command(0x5C, data, sizeof(data)));
    EXPECT_EQ(0, t->read_command(0x5C, data, sizeof(data)));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, testing::HasSubstr("IOCTL on misc device: Input/output error"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kI2c,
                             "WriteCommand: Unable to perform IOCTL on /dev/zevo_vaz"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kI2c,
                             "ReadCommand: Unable to perform IOCTL on /dev/zevo_vaz"));
    EXPECT_TRUE(engine->messages().empty());
}

// Lengths of 0x10000 and up are refused before any transfer, including SIZE_MAX and a negative int
// passed to WriteCmd.
TEST_F(Channel, LengthsBeyondSixteenBitsAreRefused) {
    auto engine = FakeI2cEngine::install();
    scan_engine_device* t = table();
    ASSERT_NE(nullptr, t);
    std::vector<unsigned char> big(0x10000, 0xAA);
    EXPECT_EQ(0, t->write_command(0x5C, big.data(), big.size()));
    EXPECT_EQ(0, t->read_command(0x5C, big.data(), big.size()));
    EXPECT_EQ(0, t->write_command(0x5C, big.data(), SIZE_MAX));
    // A length whose low 32 bits are small exists only where size_t is wider.
    if (sizeof(size_t) > sizeof(uint32_t)) {
        EXPECT_EQ(0, t->write_command(0x5C, big.data(), static_cast<size_t>(0x100000004ull)));
    }
    EXPECT_EQ(0, WriteCmd(0x5C, big.data(), -1));
    EXPECT_TRUE(engine->messages().empty());

    // 0xFFFF is the largest length accepted, and it is sent whole as one message.
    EXPECT_EQ(1, t->write_command(0x5C, big.data(), 0xFFFF));
    ASSERT_EQ(1u, engine->messages().size());
    EXPECT_EQ(0xFFFFu, engine->messages()[0].bytes.size());
}

// Trace: 0x40 + 0x24 + 0x4E = 0xB2, and 0x100 - 0xB2 = 0x4E, the checksum byte of the probe
// command; 300 x 0xFF = 0x12AD4, kept as 0x2AD4, negates to 0xD52C, whose low byte is 0x2C.
TEST(Checksum, IsTheTwosComplementOfTheByteSum) {
    const struct {
        Bytes frame;
        uint8_t checksum;
    } cases[] = {
            {{0x40, 0x24, 0x4E}, 0x4E}, {{}, 0x00},
            {{0x40, 0x0A, 0x00}, 0xB6}, {{0xFA, 0x01}, 0x05},
            {Bytes(300, 0xFF), 0x2C}, // sum 0x12AD4 kept in 16 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.checksum, imagerport::frameChecksum(c.frame.data(), c.frame.size()))
                << testing::PrintToString(c.frame);
    }
}

TEST(Versions, CompareAsDottedNumbers) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
            {"1.2.0.1", "1.2.0.1", 0},  {"1.10", "1.9", 1},        {"1.10.0.0", "1.2.0.1", 1},
            {"1.2.0.10", "1.2.0.1", 1}, {"2.0.0.0", "1.2.0.1", 1}, {"1.1.9.9", "1.2.0.1", -1},
            {"1.2", "1.2.0.1", -1},     {"1.2.0", "1.2.0.0", 0},   {"", "0", 0},
    };
    for (const auto& c : cases) {
        const int result = imagerport::compareVersions(c.a, c.b);
        // Only the sign is compared, so any magnitude from compareVersions passes.
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a << " vs " << c.b;
    }
}

// One probe reply, with the expected firmware verdict and the log lines that must appear.
struct ProbeCase {
    const char* name;
    Bytes reply;
    bool isNew;
    std::vector<cvtest::LogLine> lines; // expected among the log
};

// Logged exactly once when a readable version is below the threshold, and never otherwise.
const cvtest::LogLine kSkipping{ANDROID_LOG_WARN, kHal, "Skipping 1st frame always"};

class Probe : public EngineTest, public testing::WithParamInterface<ProbeCase> {};

// The probe writes 0x40 0x24 0x4E with its checksum and reads twelve bytes: 0x40, a status, the
// 0x24 0x4E echo, and eight version bytes padded with 0xFF.
TEST_P(Probe, ClassifiesTheEngineFirmware) {
    const ProbeCase& c = GetParam();
    auto engine = FakeI2cEngine::install();
    engine->queueReply(c.reply);

    EXPECT_EQ(c.isNew, imagerport::isNewQuarzo2FW());
    EXPECT_THAT(engine->messages(), ElementsAre(I2cMessage{0x5C, kWrite, {0x40, 0x24, 0x4E, 0x4E}},
                                                I2cMessage{0x5C, kRead, c.reply}));
    for (const cvtest::LogLine& line : c.lines)
        EXPECT_TRUE(log.contains(line.priority, line.tag, line.text)) << line;
    // Cases without kSkipping must log no such warning at all.
    const bool warns = std::find(c.lines.begin(), c.lines.end(), kSkipping) != c.lines.end();
    EXPECT_EQ(warns ? 1 : 0, log.count("Skipping 1st frame always"));
}

INSTANTIATE_TEST_SUITE_P(
        Replies, Probe,
        testing::Values(
                ProbeCase{"Threshold",
                          {0x40, 0x80, 0x24, 0x4E, '1', '.', '2', '.', '0', '.', '1', 0xFF},
                          true,
                          {}},
                ProbeCase{"Older",
                          {0x40, 0x80, 0x24, 0x4E, '1', '.', '1', '.', '9', '.', '9', 0xFF},
                          false,
                          {kSkipping}},
                ProbeCase{"TwoDigitMinor",
                          {0x40, 0x80, 0x24, 0x4E, '1', '.', '1', '0', '.', '0', '.', '0'},
                          true,
                          {}},
                ProbeCase{"EightBytesNoPadding",
                          {0x40, 0x80, 0x24, 0x4E, '1', '.', '2', '.', '0', '.', '1', '0'},
                          true,
                          {}},
                ProbeCase{"OnlyFiller",
                          {0x40, 0x80, 0x24, 0x4E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                          false,
                          {{ANDROID_LOG_ERROR, kHal,
                            "Got only 0xFF values! Expect empty result for 24 4E, skipping "
                            "result"}}},
                ProbeCase{"Nack",
                          {0x40, 0x82, 0x24, 0x4E, 0, 0, 0, 0, 0, 0, 0, 0},
                          false,
                          {{ANDROID_LOG_ERROR, kHal, "Got NACK on 24 4E"},
                           {ANDROID_LOG_ERROR, kHal, "cmd_buf[0]\t= 40"},
                           {ANDROID_LOG_ERROR, kHal, "cmd_buf[1]\t= 82"},
                           {ANDROID_LOG_ERROR, kHal, "cmd_buf[2]\t= 24"},
                           {ANDROID_LOG_ERROR, kHal, "cmd_buf[3]\t= 4E"}}},
                ProbeCase{"ChecksumError",
                          {0x40, 0x84, 0x24, 0x4E, 0, 0, 0, 0, 0, 0, 0, 0},
                          false,
                          {{ANDROID_LOG_ERROR, kHal, "Checksum error on 24 4E"},
                           {ANDROID_LOG_ERROR, kHal, "cmd_buf[1]\t= 84"}}},
                ProbeCase{"WrongEcho",
                          {0x40, 0x80, 0x25, 0x4E, '9', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                          false,
                          {{ANDROID_LOG_ERROR, kHal, "cmd_buf[2]\t= 25"}}}),
        [](const testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

// With no device the write fails; with a responder that fails the transfer after the write, the
// read fails. Either way the engine counts as old firmware.
TEST_F(Channel, ProbeFailuresCountAsOldFirmware) {
    EXPECT_FALSE(imagerport::isNewQuarzo2FW());
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kHal, "isNewQuarzo2FW : Write failed!"));

    auto engine = FakeI2cEngine::install();
    engine->setResponder([](FakeI2cEngine& e, const I2cMessage&) { e.failTransfers(1); });
    EXPECT_FALSE(imagerport::isNewQuarzo2FW());
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kHal, "isNewQuarzo2FW : Read failed!"));
}

// Types 6, 9, 10 and 8 send nothing; types 7 and 18 each probe with one write and one read, four
// messages in all.
TEST_F(Channel, GetscanengineProbesOnlyQuarzo2Engines) {
    auto engine = FakeI2cEngine::install();
    for (int type : {6, 9, 10, 8}) {
        setReaderType(type);
        ASSERT_NE(nullptr, getscanengine(4));
    }
    EXPECT_TRUE(engine->messages().empty());
    for (int type : {7, 18}) {
        setReaderType(type);
        ASSERT_NE(nullptr, getscanengine(4));
    }
    EXPECT_EQ(4u, engine->messages().size());
}

} // namespace
} // namespace imagertest
