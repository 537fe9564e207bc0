/*
 * Stands in for a spidev descriptor: ioctl() records each request, then fails it with an errno set
 * by failRequest, stores or reports mode, word size and speed, or runs a message. A message copies
 * each transfer record with its transmit bytes, fills the receive buffer from the responder and
 * counts clocked bytes. Every member takes mMutex, a std::mutex, and the responder is called while
 * it is held, so the responder must not call back into this object.
 */
#include "cvtest/fake_spidev.h"

#include <errno.h>
#include <string.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace cvtest {

namespace {

// SPI_IOC_MESSAGE(n) for any n: the message number with a size that holds whole records.
bool isMessage(unsigned long request, size_t* count) {
    // SPI_IOC_MESSAGE(n) is a write request numbered 0 whose size field is n times
    // sizeof(spi_ioc_transfer), so n is recovered from the size: three records give count 3.
    if (_IOC_TYPE(request) != SPI_IOC_MAGIC || _IOC_NR(request) != 0 ||
        _IOC_DIR(request) != _IOC_WRITE) {
        return false;
    }
    const size_t size = _IOC_SIZE(request);
    if (size == 0 || size % sizeof(spi_ioc_transfer) != 0) return false;
    *count = size / sizeof(spi_ioc_transfer);
    return true;
}

} // namespace

int FakeSpidev::ioctl(unsigned long request, void* arg) {
    std::lock_guard<std::mutex> lock(mMutex);
    mRequests.push_back(request);
    const auto failure = mFailures.find(request);
    // A scripted failure wins over all other handling, message or not, and stays in place for
    // later calls.
    if (failure != mFailures.end()) {
        errno = failure->second;
        return -1;
    }
    size_t count = 0;
    if (isMessage(request, &count)) {
        return messageLocked(static_cast<const spi_ioc_transfer*>(arg), count);
    }
    switch (request) {
        case SPI_IOC_WR_MODE:
            mMode = *static_cast<const uint8_t*>(arg);
            return 0;
        // A read before any write reports 0.
        case SPI_IOC_RD_MODE:
            *static_cast<uint8_t*>(arg) = mMode.value_or(0);
            return 0;
        case SPI_IOC_WR_BITS_PER_WORD:
            mBitsPerWord = *static_cast<const uint8_t*>(arg);
            return 0;
        case SPI_IOC_RD_BITS_PER_WORD:
            *static_cast<uint8_t*>(arg) = mBitsPerWord.value_or(0);
            return 0;
        case SPI_IOC_WR_MAX_SPEED_HZ:
            mMaxSpeedHz = *static_cast<const uint32_t*>(arg);
            return 0;
        case SPI_IOC_RD_MAX_SPEED_HZ:
            *static_cast<uint32_t*>(arg) = mMaxSpeedHz.value_or(0);
            return 0;
        // Requests not modelled fail with ENOTTY, the error for an unsupported ioctl.
        default:
            errno = ENOTTY;
            return -1;
    }
}

int FakeSpidev::messageLocked(const spi_ioc_transfer* records, size_t count) {
    int total = 0;
    for (size_t i = 0; i < count; ++i) {
        Transfer transfer{records[i], {}};
        const spi_ioc_transfer& record = records[i];
        // Buffers are user addresses carried in 64-bit fields; an address of zero means that
        // direction is unused.
        if (record.tx_buf != 0) {
            const auto* tx =
                    reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(record.tx_buf));
            transfer.tx.assign(tx, tx + record.len);
        }
        if (record.rx_buf != 0) {
            auto* rx = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(record.rx_buf));
            // The responder sees the record and the transmit bytes; a short reply is padded with
            // zeroes and a long one cut, so exactly len bytes are written.
            std::vector<uint8_t> reply = mResponder ? mResponder(transfer) : std::vector<uint8_t>{};
            reply.resize(record.len, 0);
            memcpy(rx, reply.data(), record.len);
        }
        mTransfers.push_back(std::move(transfer));
        // Counted for every record, whether or not it had buffers.
        mClockedBytes += record.len;
        total += static_cast<int>(record.len);
    }
    // Once setMessageResult has been called, every later message returns that value in place of
    // the summed lengths.
    return mMessageResult.value_or(total);
}

void FakeSpidev::setResponder(Responder responder) {
    std::lock_guard<std::mutex> lock(mMutex);
    mResponder = std::move(responder);
}

void FakeSpidev::failRequest(unsigned long request, int error) {
    std::lock_guard<std::mutex> lock(mMutex);
    mFailures[request] = error;
}

void FakeSpidev::setMessageResult(int result) {
    std::lock_guard<std::mutex> lock(mMutex);
    mMessageResult = result;
}

std::optional<uint8_t> FakeSpidev::mode() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mMode;
}

std::optional<uint8_t> FakeSpidev::bitsPerWord() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBitsPerWord;
}

std::optional<uint32_t> FakeSpidev::maxSpeedHz() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mMaxSpeedHz;
}

std::vector<unsigned long> FakeSpidev::requests() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

std::vector<FakeSpidev::Transfer> FakeSpidev::transfers(size_t from) const {
    std::lock_guard<std::mutex> lock(mMutex);
    // A start past the end gives an empty list.
    return {mTransfers.begin() + static_cast<std::ptrdiff_t>(std::min(from, mTransfers.size())),
            mTransfers.end()};
}

size_t FakeSpidev::transferCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mTransfers.size();
}

uint64_t FakeSpidev::clockedBytes() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mClockedBytes;
}

} // namespace cvtest
