/*
 * Replays recorded SPI transfers on the spidev node with the same side steps the transport takes.
 * The constructor opens the spidev and `ready` nodes. Replay first reads `ready` as many times as
 * the empty reads would check it. Then, for each 256-byte frame, it writes the wake-up record to
 * `scan_enable` before a message or requires `ready` to read '1' before any other frame. After
 * that it makes one full-duplex transfer and checks the two lead bytes of each receive frame.
 */
#include "spi_floor.h"

#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <stdint.h>
#include <unistd.h>

#include <stdexcept>

#include "cv/device_io.h"
#include "line_model.h"

namespace fz::bench {

namespace {

constexpr char kSpidev[] = "/dev/spidev2.0";
constexpr char kReady[] = "/sys/devices/platform/cv-scan/ready";
constexpr char kScanEnable[] = "/sys/devices/platform/cv-scan/scan_enable";
constexpr size_t kFrameSize = 256;

bool isMessage(const std::vector<uint8_t>& tx) {
    return tx.size() >= 2 && tx[0] == 0x93 && tx[1] == 0x88;
}

} // namespace

SpiFloor::SpiFloor(const cvtest::DeviceRoot& root)
    : mRoot(root),
      mSpi(TEMP_FAILURE_RETRY(open(root.path(kSpidev).c_str(), O_RDWR | O_CLOEXEC))),
      mReady(TEMP_FAILURE_RETRY(open(root.path(kReady).c_str(), O_RDONLY | O_CLOEXEC))) {
    if (!mSpi.ok() || !mReady.ok()) throw std::runtime_error("spi floor: cannot open the nodes");
}

void SpiFloor::replay(int emptyReads, const std::vector<cvtest::FakeSpidev::Transfer>& transfers) {
    // For example, 2 empty reads × (1001 + 1) gives 2004 reads: one at once, then one each
    // millisecond.
    const int checks = emptyReads * (static_cast<int>(emptyReadMs(Transport::kSpi)) + 1);
    for (int i = 0; i < checks; ++i) {
        char text[3] = {};
        // pread at offset 0 reads the value from its start every time without seeking, and fewer
        // than 2 bytes counts as a failure.
        if (pread(mReady.get(), text, sizeof(text), 0) < 2)
            throw std::runtime_error("spi floor: cannot read ready");
    }
    // One receive buffer serves every transfer; only its first two bytes are ever checked.
    uint8_t rx[kFrameSize];
    for (const cvtest::FakeSpidev::Transfer& t : transfers) {
        if (t.tx.size() != kFrameSize) throw std::runtime_error("spi floor: not a whole frame");
        const bool message = isMessage(t.tx);
        if (message) {
            // The four bytes are written in a single call.
            const char record[4] = {'1', 0, 0, 0};
            // The node is opened for each message, and unique_fd closes it when the block ends.
            const android::base::unique_fd node(
                    TEMP_FAILURE_RETRY(open(mRoot.path(kScanEnable).c_str(), O_RDWR | O_CLOEXEC)));
            if (!node.ok() || TEMP_FAILURE_RETRY(write(node.get(), record, 4)) != 4)
                throw std::runtime_error("spi floor: cannot wake the engine");
        } else {
            char text[3] = {};
            if (pread(mReady.get(), text, sizeof(text), 0) < 2 || text[0] != '1')
                throw std::runtime_error("spi floor: the engine is not ready");
        }
        spi_ioc_transfer transfer{};
        // spidev takes its buffer addresses as 64-bit integers.
        transfer.tx_buf = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t.tx.data()));
        transfer.rx_buf = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(rx));
        transfer.len = kFrameSize;
        if (cv_ioctl(mSpi.get(), SPI_IOC_MESSAGE(1), &transfer) <= 0)
            throw std::runtime_error("spi floor: transfer failed");
        // The bytes received during a message frame are not checked.
        if (!message && !(rx[0] == 0x9A && rx[1] == 0x88))
            throw std::runtime_error("spi floor: the engine sent no frame");
    }
}

} // namespace fz::bench
