// A spidev node for tests, on the platform's fake-device hook (cv/fake_device.h): it keeps the
// mode, word size and speed written to it, records every SPI_IOC_MESSAGE transfer and answers
// the receive buffers. Plain read() and write() go to the node file in the device root.
#pragma once

#include <linux/spi/spidev.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "cv/fake_device.h"

namespace cvtest {

class FakeSpidev : public cv::FakeDevice {
  public:
    struct Transfer {
        spi_ioc_transfer record; // as the caller filled it in
        std::vector<uint8_t> tx; // the transmitted bytes; empty without a transmit buffer
    };
    // The bytes the device shifts out during a transfer, given what it receives (null
    // without a transmit buffer). Cut or zero-padded to the transfer's length.
    using Responder = std::function<std::vector<uint8_t>(const Transfer&)>;

    int ioctl(unsigned long request, void* arg) override;

    void setResponder(Responder responder);
    // `request` fails from now on with -1 and `error`.
    void failRequest(unsigned long request, int error);
    // What a successful SPI_IOC_MESSAGE answers (by default, like the driver, the total length).
    void setMessageResult(int result);

    // Settings written (SPI_IOC_WR_*), unset until written.
    std::optional<uint8_t> mode() const;
    std::optional<uint8_t> bitsPerWord() const;
    std::optional<uint32_t> maxSpeedHz() const;
    // Every request seen, in order (failed ones included).
    std::vector<unsigned long> requests() const;
    // The transfers so far, from the `from`th on.
    std::vector<Transfer> transfers(size_t from = 0) const;
    size_t transferCount() const;
    // Bytes clocked by the transfers so far (each full-duplex byte once).
    uint64_t clockedBytes() const;

  private:
    int messageLocked(const spi_ioc_transfer* records, size_t count);

    mutable std::mutex mMutex;
    // guarded by mMutex
    std::optional<uint8_t> mMode;
    std::optional<uint8_t> mBitsPerWord;
    std::optional<uint32_t> mMaxSpeedHz;
    std::vector<unsigned long> mRequests;
    std::vector<Transfer> mTransfers;
    uint64_t mClockedBytes = 0;
    std::map<unsigned long, int> mFailures;
    std::optional<int> mMessageResult;
    Responder mResponder;
};

} // namespace cvtest
