/*
 * Tests the updater's low-level SPI transport against a fake spidev and fake sysfs nodes, using
 * only what the transport's public calls return, print and leave behind. The first write, read or
 * flush connects. Connecting powers the engine, configures SPI mode 0, 8 bits per word and 6 MHz,
 * and opens the ready and scan-enable nodes. Writes fill a 252-byte payload that a flush sends as
 * one 256-byte full-duplex frame behind a four-byte header whose last byte is the payload length.
 * Reads take bytes from a frame payload found anywhere in a received transfer. Failed connects
 * close everything and are retried on the next call, and deinit power-cycles the engine and
 * disconnects.
 */
#include <linux/spi/spidev.h>

#include <memory>

#include <gtest/gtest.h>

#include "LowLevel/zirra_updater_integration.h"
#include "cvtest/fake_spidev.h"
#include "cvtest/log_capture.h"
#include "engine_nodes.h"

namespace fz::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kSpidev[] = "/dev/spidev2.0";

// A 256-byte engine transfer holding `bytes` at `offset`.
Bytes engineFrame(size_t offset, const Bytes& bytes) {
    // Requires offset + bytes.size() <= 256, because the copy is not bounds-checked.
    Bytes frame(256, 0x00);
    std::copy(bytes.begin(), bytes.end(), frame.begin() + offset);
    return frame;
}

class ZirraTransport : public EngineNodes {
  protected:
    void SetUp() override {
        EngineNodes::SetUp();
        // Every node the transport opens must exist before the first call, because that call
        // connects.
        mRoot.write(kSpidev, "");
        mRoot.write(kReady, "1\n");
        // A FIFO lets the test read back exactly what the transport writes to scan-enable.
        mRoot.makeFifo(kScanEnable);
        mScanEnable = std::make_unique<cvtest::FifoCapture>(mRoot, kScanEnable);
        cv::registerFakeDevice(kSpidev, mSpi);
    }
    void TearDown() override {
        cv::unregisterFakeDevice(kSpidev);
        EngineNodes::TearDown();
    }

    // The engine answers every transfer with the next of `frames` (then zeros).
    void engineSends(std::vector<Bytes> frames) {
        // The responder gets a shared handle, so one queue outlives this call and is consumed
        // across transfers.
        auto queue = std::make_shared<std::vector<Bytes>>(std::move(frames));
        mSpi->setResponder([queue](const cvtest::FakeSpidev::Transfer&) {
            if (queue->empty()) return Bytes{};
            Bytes next = queue->front();
            queue->erase(queue->begin());
            return next;
        });
    }
    std::vector<int> readBytes(int count) {
        std::vector<int> results;
        for (int i = 0; i < count; ++i) {
            unsigned char byte = 0;
            const int r = mTransport.low_level_read(byte);
            // Maps a failure code r to r - 1000 (-1 becomes -1001, -2 becomes -1002), so errors
            // never collide with byte values 0..255.
            results.push_back(r == 0 ? byte : r - 1000);
        }
        return results;
    }

    std::shared_ptr<cvtest::FakeSpidev> mSpi = std::make_shared<cvtest::FakeSpidev>();
    std::unique_ptr<cvtest::FifoCapture> mScanEnable;
    ZirraUpdaterIntegration mTransport;
};

TEST_F(ZirraTransport, WritesFillOneFramePayloadAndFlushSendsIt) {
    const uint64_t start = nowMs();
    for (int i = 0; i < 252; ++i)
        ASSERT_EQ(mTransport.low_level_write(i & 0xFF), 0) << i;
    // The 253rd byte does not fit, so the write reports -2.
    EXPECT_EQ(mTransport.low_level_write(0xFF), -2);
    EXPECT_EQ(mPower->take(), record('1'));
    EXPECT_EQ(mBoost->take(), "2");
    // The connect accounts for exactly 2000 ms as nowMs measures it.
    EXPECT_EQ(nowMs() - start, 2000u);
    EXPECT_EQ(mSpi->mode(), SPI_MODE_0);
    EXPECT_EQ(mSpi->bitsPerWord(), 8);
    EXPECT_EQ(mSpi->maxSpeedHz(), 6000000u);

    ASSERT_EQ(mTransport.low_level_flush(), 0);
    // A flush writes '1' to scan-enable before the transfer.
    EXPECT_EQ(mScanEnable->take(), record('1'));
    ASSERT_EQ(mTransport.low_level_flush(), 0) << "an empty payload still goes out";

    const auto transfers = mSpi->transfers();
    ASSERT_EQ(transfers.size(), 2u);
    // 0xFC is 252, the payload length. The empty flush below carries 0x00 and a one-byte flush
    // carries 0x01.
    Bytes full = {0x93, 0x88, 0x00, 0xFC};
    for (int i = 0; i < 252; ++i)
        full.push_back(static_cast<uint8_t>(i));
    EXPECT_EQ(transfers[0].tx, full);
    EXPECT_EQ(transfers[0].record.len, 256u);
    EXPECT_NE(transfers[0].record.rx_buf, 0u) << "full duplex";
    EXPECT_EQ(transfers[1].tx, engineFrame(0, {0x93, 0x88, 0x00, 0x00}));
    EXPECT_EQ(mPower->take(), "") << "connects once";
}

TEST_F(ZirraTransport, ReadHandsOutTheFramePayloadFoundAtAnyOffset) {
    // Length byte 0x05 means only 0x11..0x55 are payload. The trailing 0x66 is never handed out.
    Bytes first = engineFrame(10, {0x9A, 0x88, 0x00, 0x05, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    // Offset 6 is 0x00 rather than the rest of the header, so the search skips this byte and finds
    // the frame at offset 10.
    first[5] = 0x9A; // a lone marker byte before the frame
    engineSends({first, engineFrame(0, {0x9A, 0x88, 0x00, 0x01, 0x77})});
    testing::internal::CaptureStdout();
    // Five bytes come from the first frame, and the sixth read runs a new transfer whose one-byte
    // payload is 0x77.
    EXPECT_EQ(readBytes(6), (std::vector<int>{0x11, 0x22, 0x33, 0x44, 0x55, 0x77}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Found msg with ofset 10 (bytes)\n");
    const auto transfers = mSpi->transfers();
    ASSERT_EQ(transfers.size(), 2u) << "the sixth read started a new transfer";
    // A read-driven transfer transmits all zeros.
    EXPECT_EQ(transfers[0].tx, Bytes(256, 0x00));
}

TEST_F(ZirraTransport, FramesWithoutAValidHeaderYieldNoBytes) {
    struct Case {
        const char* name;
        Bytes frame;
    };
    const Case cases[] = {
            {"NoMarker", engineFrame(0, {0x9A, 0x89, 0x00, 0x01, 0x11})},
            {"LongerThanTheTransfer", engineFrame(10, {0x9A, 0x88, 0x00, 0xF3})},
            {"LengthZero", engineFrame(0, {0x9A, 0x88, 0x00, 0x00})},
            {"MarkerPastOffset251", engineFrame(252, {0x9A, 0x88, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engineSends({c.frame});
        // Each rejected frame makes the read return -1, seen here as -1001.
        EXPECT_EQ(readBytes(1), std::vector<int>{-1001});
    }
    // Exactly filling the transfer is still a frame.
    engineSends({engineFrame(10, {0x9A, 0x88, 0x00, 0xF2})});
    EXPECT_EQ(readBytes(1), std::vector<int>{0x00});
}

TEST_F(ZirraTransport, EngineNeverReadyTimesOutAfterOneSecond) {
    // With ready at 0, the read never starts a transfer and waits until it times out.
    mRoot.write(kReady, "0\n");
    ASSERT_EQ(mTransport.low_level_flush(), 0); // connected
    const uint64_t start = nowMs();
    testing::internal::CaptureStdout();
    EXPECT_EQ(readBytes(1), std::vector<int>{-1001});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[READ] -> Timeount\n");
    EXPECT_EQ(nowMs() - start, 1001u);
    // The single transfer is the connecting flush.
    EXPECT_EQ(mSpi->transfers().size(), 1u) << "no transfer without ready";
}

struct ConnectFailure {
    const char* message;
    std::function<void(const cvtest::DeviceRoot&, cvtest::FakeSpidev&)> breakIt;
};

TEST_F(ZirraTransport, FailedConnectLeavesNothingOpenAndIsRetried) {
    mRoot.remove("/system/lib/hw"); // the power module keeps its boost node open
    const ConnectFailure failures[] = {
            {"can't open spidev node", [](auto& root, auto&) { root.remove(kSpidev); }},
            {"can't open ready sysfs", [](auto& root, auto&) { root.remove(kReady); }},
            {"can't open aim sysfs", [](auto& root, auto&) { root.remove(kScanEnable); }},
            {"can't set spi mode", [](auto&, auto& spi) { spi.failRequest(SPI_IOC_WR_MODE, EIO); }},
            {"can't set bits per word",
             [](auto&, auto& spi) { spi.failRequest(SPI_IOC_WR_BITS_PER_WORD, EIO); }},
            {"can't set max speed hz",
             [](auto&, auto& spi) { spi.failRequest(SPI_IOC_WR_MAX_SPEED_HZ, EIO); }},
    };
    // Each case breaks one connect step on a fresh fake device and a fresh transport.
    for (const ConnectFailure& f : failures) {
        SCOPED_TRACE(f.message);
        auto spi = std::make_shared<cvtest::FakeSpidev>();
        cv::registerFakeDevice(kSpidev, spi);
        f.breakIt(mRoot, *spi);
        ZirraUpdaterIntegration transport;
        const int open = openDescriptors();
        unsigned char byte = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(transport.low_level_write(0x01), -2);
        EXPECT_EQ(transport.low_level_read(byte), -2);
        const std::string out = testing::internal::GetCapturedStdout();
        // The message is printed twice because the write and the read each attempt their own
        // connect.
        EXPECT_EQ(out, std::string(f.message) + "\n" + f.message + "\n");
        // A failed connect leaves no descriptor open and never writes the power node.
        EXPECT_EQ(openDescriptors(), open);
        EXPECT_EQ(mPower->take(), "");

        // Mended, the next operation connects.
        mRoot.write(kSpidev, "");
        mRoot.write(kReady, "1\n");
        // Restores the scan-enable node only for the case that removed it.
        if (!mRoot.exists(kScanEnable)) mRoot.write(kScanEnable, "");
        spi = std::make_shared<cvtest::FakeSpidev>();
        cv::registerFakeDevice(kSpidev, spi);
        EXPECT_EQ(transport.low_level_write(0x01), 0);
        EXPECT_EQ(mPower->take(), record('1'));
    }
}

TEST_F(ZirraTransport, FailedFlushDropsThePayload) {
    ASSERT_EQ(mTransport.low_level_write(0x01), 0);
    // The next SPI message ioctl fails with EIO, which prints as 5.
    mSpi->failRequest(SPI_IOC_MESSAGE(1), EIO);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mTransport.low_level_flush(), -2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "can't write / read spi message (5)\ncan't send spi message\n");

    ASSERT_EQ(mTransport.low_level_write(0x02), 0);
    // The capture is released before the FIFO is replaced by a link to /dev/full, where the
    // scan-enable write fails.
    mScanEnable.reset();
    mRoot.remove(kScanEnable);
    mRoot.linkToDevFull(kScanEnable);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mTransport.low_level_flush(), -2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "write_int write fail, path=/sys/devices/platform/cv-scan/scan_enable, val=1\n"
              "\nUnable to wake up zirra");

    mRoot.remove(kScanEnable);
    mRoot.write(kScanEnable, "");
    mSpi = std::make_shared<cvtest::FakeSpidev>();
    cv::registerFakeDevice(kSpidev, mSpi);
    ASSERT_EQ(mTransport.low_level_write(0x03), 0);
    ASSERT_EQ(mTransport.low_level_flush(), 0);
    // The payload holds only 0x03 with length 1, so 0x01 and 0x02 were dropped by their failed
    // flushes.
    EXPECT_EQ(mSpi->transfers().back().tx, engineFrame(0, {0x93, 0x88, 0x00, 0x01, 0x03}))
            << "the next message goes out alone";
}

TEST_F(ZirraTransport, DeinitPowerCyclesAndClosesAndTheNextOperationConnectsAgain) {
    ASSERT_EQ(mTransport.low_level_flush(), 0);
    mPower->take();
    mBoost->take();
    const int open = openDescriptors();
    const uint64_t start = nowMs();
    cvtest::LogCapture log;
    mTransport.low_level_deinit();
    EXPECT_EQ(linesOf(log, "CV-LowZirraUpdater"),
              (std::vector<cvtest::LogLine>{
                      {ANDROID_LOG_DEBUG, "CV-LowZirraUpdater", "Zirra Powering Off\n"},
                      {ANDROID_LOG_DEBUG, "CV-LowZirraUpdater", "Zirra Powering On\n"}}));
    // Deinit writes power off and then on again, and writes 0 to the boost node.
    EXPECT_EQ(mPower->take(), record('0') + record('1'));
    EXPECT_EQ(mBoost->take(), "0");
    // The power cycle takes 3000 ms as nowMs measures it.
    EXPECT_EQ(nowMs() - start, 3000u);
    // Three descriptors are closed, and the transport is disconnected.
    EXPECT_EQ(openDescriptors(), open - 3);

    mTransport.low_level_deinit();
    // A second deinit writes nothing because nothing is connected.
    EXPECT_EQ(mPower->take(), "") << "nothing to release";
    ASSERT_EQ(mTransport.low_level_flush(), 0);
    // The next flush connects again and powers the engine on.
    EXPECT_EQ(mPower->take(), record('1'));
}

TEST_F(ZirraTransport, TransferArgumentsAreChecked) {
    uint8_t buffer[4] = {};
    // Spi_Transfer returns -3 when the transport is not connected, when a buffer is null or when
    // the length is zero. Otherwise it returns the length.
    EXPECT_EQ(mTransport.Spi_Transfer(buffer, buffer, 4), -3) << "not connected";
    ASSERT_EQ(mTransport.low_level_flush(), 0);
    EXPECT_EQ(mTransport.Spi_Transfer(nullptr, nullptr, 4), -3);
    EXPECT_EQ(mTransport.Spi_Transfer(buffer, buffer, 0), -3);
    EXPECT_EQ(mTransport.Spi_Transfer(buffer, buffer, 4), 4);
}

} // namespace
} // namespace fz::test
