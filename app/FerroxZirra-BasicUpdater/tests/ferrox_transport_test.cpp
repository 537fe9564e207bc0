/*
 * Tests FerroxUpdaterIntegration, the serial transport, against a fake line on /dev/ttyO3 inside
 * the EngineNodes device tree and its virtual clock. The first write connects: it writes power
 * record '2' and boost "2", sets the port raw at 115200, sends a heartbeat flood, and only then
 * sends the byte. Later writes go straight out. Deinit cycles the power, drops the boost and
 * closes the port, and after that writes and reads answer -2. A port that is missing or is not a
 * tty fails each operation, and the next write tries to connect again.
 */
#include <termios.h>

#include <chrono>

#include <gtest/gtest.h>

#include "LowLevel/ferrox_updater_integration.h"
#include "cvtest/child.h"
#include "cvtest/fake_serial_line.h"
#include "cvtest/log_capture.h"
#include "engine_nodes.h"

namespace fz::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr char kPort[] = "/dev/ttyO3";
constexpr char kTag[] = "CV-LowFerroxUpdater";

// The bytes the engine sees when the transport connects: 100 flood heartbeats, then one.
Bytes floodBytes() {
    Bytes bytes;
    for (int i = 0; i < 100; ++i)
        bytes.insert(bytes.end(), {0xF5, 0x06});
    bytes.insert(bytes.end(), {0xF5, 0x02});
    return bytes;
}

// mLine is declared before mTransport, so the line is built before the transport and destroyed
// after it.
class FerroxTransport : public EngineNodes {
  protected:
    // Writes one byte and waits until the line carried the flood and that byte.
    void connectWith(uint8_t byte) {
        // Only the first write starts the connect and the flood; waitForReceived then blocks until
        // the line has seen every byte of both.
        ASSERT_EQ(mTransport.low_level_write(byte), 0);
        ASSERT_TRUE(mLine->waitForReceived(floodBytes().size() + 1, 5s));
    }

    std::unique_ptr<cvtest::FakeSerialLine> mLine =
            std::make_unique<cvtest::FakeSerialLine>(mRoot, kPort);
    FerroxUpdaterIntegration mTransport;
};

TEST_F(FerroxTransport, FirstWritePowersTheEngineIntoItsBootloaderOnARawPort) {
    const uint64_t start = nowMs();
    connectWith(0x41);

    Bytes expected = floodBytes();
    expected.push_back(0x41);
    EXPECT_EQ(mLine->received(), expected);
    EXPECT_EQ(mPower->take(), record('2'));
    EXPECT_EQ(mBoost->take(), "2");
    EXPECT_EQ(nowMs() - start, 101u) << "1 ms after power, then 1 ms after each flood pair";

    // The slave side shows the raw set-up: 8 data bits, no parity, one stop bit, no flow control
    // or hang-up, no input or output translation, non-canonical with no echo or signals, VMIN and
    // VTIME both 2, and 115200 in both directions.
    termios t{};
    ASSERT_EQ(tcgetattr(mLine->slaveFd(), &t), 0);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 2);
    EXPECT_EQ(t.c_cc[VTIME], 2);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));

    // A CR written after the connect must arrive unchanged and must not set off a second connect.
    ASSERT_EQ(mTransport.low_level_write(0x0D), 0);
    ASSERT_TRUE(mLine->waitForReceived(expected.size() + 1, 5s));
    EXPECT_EQ(mLine->received().back(), 0x0D) << "no CR/LF translation";
    EXPECT_EQ(mPower->take(), "") << "connects once";
    EXPECT_EQ(mTransport.low_level_flush(), 0);
}

// Connected from a session leader that has no controlling terminal, the port does not become
// its controlling terminal.
TEST_F(FerroxTransport, ThePortNeverBecomesAControllingTerminal) {
    // takesControllingTerminal runs the lambda and reports whether opening the port made it a
    // controlling terminal. The line must still get the flood, which shows the port really was
    // opened.
    EXPECT_FALSE(cvtest::takesControllingTerminal([] {
        FerroxUpdaterIntegration transport;
        transport.low_level_write(0x41);
    }));
    EXPECT_TRUE(mLine->waitForReceived(floodBytes().size() + 1, 5s)) << "the port was opened";
    EXPECT_FALSE(mLine->isControllingTerminal());
}

TEST_F(FerroxTransport, ReadsDeliverEngineBytesAndSilenceAnswersMinusOne) {
    // Reads hand over the line's bytes one at a time. Once nothing is left, the read answers -1.
    connectWith(0x00);
    mLine->send({0x0A, 0xF5});
    unsigned char byte = 0;
    ASSERT_EQ(mTransport.low_level_read(byte), 0);
    EXPECT_EQ(byte, 0x0A);
    ASSERT_EQ(mTransport.low_level_read(byte), 0);
    EXPECT_EQ(byte, 0xF5);
    EXPECT_EQ(mTransport.low_level_read(byte), -1);
}

TEST_F(FerroxTransport, DeinitPowerCyclesIntoTheApplicationAndReleasesThePort) {
    connectWith(0x00);
    mPower->take();
    mBoost->take();
    // This is counted after the connect, so the port's descriptor is included and deinit has to
    // close it.
    const int open = openDescriptors();
    const uint64_t start = nowMs();
    cvtest::LogCapture log;

    mTransport.low_level_deinit();
    EXPECT_EQ(linesOf(log, kTag),
              (std::vector<cvtest::LogLine>{{ANDROID_LOG_DEBUG, kTag, "Ferrox Powering Off\n"},
                                            {ANDROID_LOG_DEBUG, kTag, "Ferrox Powering On\n"}}));
    // The power node gets 0 and then 1, with 3500 virtual ms between the start and the end of
    // deinit. Boost goes back to 0.
    EXPECT_EQ(mPower->take(), record('0') + record('1'));
    EXPECT_EQ(mBoost->take(), "0");
    EXPECT_EQ(nowMs() - start, 3500u);
    EXPECT_EQ(openDescriptors(), open - 1);

    unsigned char byte = 0;
    // A released transport stays released, so the next write does not reconnect.
    EXPECT_EQ(mTransport.low_level_write(0x00), -2);
    EXPECT_EQ(mTransport.low_level_read(byte), -2);
    EXPECT_EQ(mPower->take(), "") << "a released transport does not power the engine again";
}

TEST_F(FerroxTransport, UnusablePortFailsEveryOperationUntilItAppears) {
    // The fake line and its node are dropped so that the first attempts find no port.
    mLine.reset();
    mRoot.remove(kPort);
    mRoot.remove("/system/lib/hw"); // the power module keeps its boost node open
    const int open = openDescriptors();
    unsigned char byte = 0;
    EXPECT_EQ(mTransport.low_level_write(0x00), -2);
    EXPECT_EQ(mTransport.low_level_read(byte), -2);
    EXPECT_EQ(mPower->take(), "");

    // Not a tty: no raw set-up, so the connect fails and closes the port again.
    mRoot.write(kPort, "");
    // Two failed attempts in a row leave the descriptor count unchanged, so each attempt closes
    // whatever it opened.
    EXPECT_EQ(mTransport.low_level_write(0x00), -2);
    EXPECT_EQ(mTransport.low_level_write(0x00), -2);
    EXPECT_EQ(openDescriptors(), open);
    EXPECT_EQ(mRoot.read(kPort), "") << "nothing sent over an unconfigured port";

    mRoot.remove(kPort);
    mLine = std::make_unique<cvtest::FakeSerialLine>(mRoot, kPort);
    // This throws away anything the failed attempts wrote to the power node, so the next take
    // shows only the successful connect.
    mPower->take();
    connectWith(0x00);
    EXPECT_EQ(mPower->take(), record('2'));
}

// The power module is gone and power writes hit /dev/full. connectWith still sees the whole flood,
// so these failures are only logged.
TEST_F(FerroxTransport, UpdateGoesOnWithoutPowerModuleOrPowerNode) {
    mRoot.remove("/system/lib/hw");
    mRoot.remove(kPowerEnable);
    mRoot.linkToDevFull(kPowerEnable);
    cvtest::LogCapture log;
    testing::internal::CaptureStdout();
    connectWith(0x00);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "write_int write fail, path=/sys/devices/platform/cv-scan/power_enable, val=2\n");
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kTag,
                             "Couldn't load power module (No such file or directory)"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kTag, "Cannot switch system boost to 1"));
}

TEST(FerroxSpeeds, SpeedTextsForLogs) {
    EXPECT_STREQ(speed2str(B115200), "115200");
    EXPECT_STREQ(speed2str(B50), "50");
    EXPECT_STREQ(speed2str(B230400), "???");
}

// ferrox_verify_ack answers 1 only for these exact four bytes at length 4. Changing one value or
// passing one byte less gives 0.
TEST(FerroxAck, BootloaderAcknowledgeNeedsFourBytes) {
    const unsigned char ok[] = {0xF5, 0x82, 0x00, 0x00};
    const unsigned char bad[] = {0xF5, 0x82, 0x00, 0x01};
    FerroxUpdaterIntegration transport;
    EXPECT_EQ(transport.ferrox_verify_ack(ok, 4), 1);
    EXPECT_EQ(transport.ferrox_verify_ack(bad, 4), 0);
    EXPECT_EQ(transport.ferrox_verify_ack(ok, 3), 0);
}

} // namespace
} // namespace fz::test
