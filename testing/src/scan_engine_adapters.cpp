/*
 * Attaches a fake scan engine to the device files a driver under test opens. The power_enable node
 * is a FIFO whose fixed-size records set the engine's power. A fake serial line hands each
 * received chunk to the engine and sends back any answer. A fake SPI device exchanges fixed-size
 * frames: a command frame queues the engine's answer, later poll frames hand it out, and the ready
 * node tells whether answer bytes are still waiting.
 */
#include "cvtest/scan_engine_adapters.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include "cv/fake_device.h"

namespace cvtest {

namespace {

constexpr char kPowerEnable[] = "/sys/devices/platform/cv-scan/power_enable";
constexpr char kReady[] = "/sys/devices/platform/cv-scan/ready";
constexpr char kScanEnable[] = "/sys/devices/platform/cv-scan/scan_enable";
constexpr char kSpidev[] = "/dev/spidev2.0";
constexpr char kSerial[] = "/dev/ttyO3";
constexpr size_t kRecordSize = 4; // the updater's write_int records
constexpr size_t kFrameSize = 256;
constexpr size_t kMaxPayload = 252;

} // namespace

PoweredScanEngine::PoweredScanEngine(const DeviceRoot& root) {
    if (!root.exists(kPowerEnable)) root.makeFifo(kPowerEnable);
    // Opening the FIFO read-write does not block waiting for a writer, and O_NONBLOCK makes a read
    // of an empty FIFO fail instead of waiting.
    mPowerFd = open(root.path(kPowerEnable).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (mPowerFd < 0) throw std::runtime_error("cannot open the power_enable FIFO");
}

PoweredScanEngine::~PoweredScanEngine() {
    close(mPowerFd);
}

void PoweredScanEngine::applyPowerLocked() {
    char buffer[64];
    ssize_t n;
    // Drains everything written so far. The loop ends when the nonblocking read of the now-empty
    // FIFO fails.
    while ((n = read(mPowerFd, buffer, sizeof(buffer))) > 0)
        mRecords.append(buffer, n);
    // Only whole records are applied, and a partial one stays buffered until the rest arrives: for
    // example, 10 buffered bytes apply two records and keep 2.
    while (mRecords.size() >= kRecordSize) {
        mEngine.setPower(atoi(mRecords.substr(0, kRecordSize).c_str()));
        mRecords.erase(0, kRecordSize);
    }
}

ScanEngineOnSerial::ScanEngineOnSerial(const DeviceRoot& root)
    : mEngine(root), mLine(root, kSerial) {
    mLine.setResponder([this](const FakeSerialLine::Bytes& chunk) {
        const FakeScanEngine::Bytes answer =
                mEngine.with([&](FakeScanEngine& engine) { return engine.receive(chunk); });
        if (!answer.empty()) mLine.send(answer);
    });
}

ScanEngineOnSpi::ScanEngineOnSpi(const DeviceRoot& root, size_t frameOffset)
    : mFrameOffset(frameOffset), mEngine(root) {
    // The ready node starts at "0", so no answer is reported before the first command.
    root.write(kSpidev, "");
    root.write(kReady, "0\n");
    mReadyFd = open(root.path(kReady).c_str(), O_WRONLY | O_CLOEXEC);
    if (mReadyFd < 0) throw std::runtime_error("cannot open the ready node");
    if (!root.exists(kScanEnable)) root.write(kScanEnable, "");
    mSpi->setResponder([this](const FakeSpidev::Transfer& t) { return exchange(t); });
    cv::registerFakeDevice(kSpidev, mSpi);
}

ScanEngineOnSpi::~ScanEngineOnSpi() {
    cv::unregisterFakeDevice(kSpidev);
    close(mReadyFd);
}

std::vector<uint8_t> ScanEngineOnSpi::exchange(const FakeSpidev::Transfer& transfer) {
    // Every reply is one zero-filled frame of kFrameSize bytes. The reply to a command frame stays
    // all zero, because its answer waits in mOutgoing.
    std::vector<uint8_t> reply(kFrameSize, 0x00);
    const std::vector<uint8_t>& tx = transfer.tx;
    // A frame starting 0x93 0x88 carries a command, with a big-endian length in bytes 2 and 3. The
    // length is capped to the bytes actually sent: a 10-byte frame claiming 0x0100 gives a 6-byte
    // payload.
    if (tx.size() >= 4 && tx[0] == 0x93 && tx[1] == 0x88) {
        const size_t length = std::min<size_t>(tx[2] << 8 | tx[3], tx.size() - 4);
        const FakeScanEngine::Bytes answer = mEngine.with([&](FakeScanEngine& engine) {
            return engine.receive(FakeScanEngine::Bytes(tx.begin() + 4, tx.begin() + 4 + length));
        });
        mOutgoing.insert(mOutgoing.end(), answer.begin(), answer.end());
    } else {
        mEngine.with([](FakeScanEngine&) { return 0; }); // power records first
        // Any other frame is a poll. With offset 0, room is min(252, 252) = 252; with offset 10,
        // it is min(252, 242) = 242. With nothing queued, the reply stays all zero.
        const size_t room = std::min(kMaxPayload, kFrameSize - 4 - mFrameOffset);
        const size_t count = std::min(room, mOutgoing.size());
        if (count > 0) {
            reply[mFrameOffset] = 0x9A;
            reply[mFrameOffset + 1] = 0x88;
            reply[mFrameOffset + 2] = static_cast<uint8_t>(count >> 8);
            reply[mFrameOffset + 3] = static_cast<uint8_t>(count);
            std::copy(mOutgoing.begin(), mOutgoing.begin() + count,
                      reply.begin() + mFrameOffset + 4);
            // Bytes handed out are dropped from the queue, and the rest go out in later polls.
            mOutgoing.erase(mOutgoing.begin(), mOutgoing.begin() + count);
        }
    }
    // In place and only on a change: truncating a file each frame costs more than the frame.
    if (mReady != !mOutgoing.empty()) {
        mReady = !mOutgoing.empty();
        // Both texts are two bytes long, so writing at offset 0 replaces the whole content without
        // truncating the file.
        if (pwrite(mReadyFd, mReady ? "1\n" : "0\n", 2, 0) != 2) {
            throw std::runtime_error("cannot write the ready node");
        }
    }
    return reply;
}

} // namespace cvtest
