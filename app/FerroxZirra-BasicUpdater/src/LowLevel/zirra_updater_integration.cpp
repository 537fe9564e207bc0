/*
 * Drives the SPI engine as a byte transport. Writes collect payload bytes in mTxFrame, and a flush
 * wakes the engine and sends them as one full-duplex frame. A read waits for the ready node,
 * clocks in one frame and hands out its payload one byte per call. The descriptors are also the
 * connection state: mSpiFd at zero or above means connected. connectSpi opens, configures and
 * powers the engine on the first operation after construction or after deinit.
 */
#include "LowLevel/zirra_updater_integration.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <log/log.h>

#include "LowLevel/ll_helpers.h"
#include "cv/device_io.h"
#include "cv/device_root.h"

namespace fz {

namespace {

// The limit on low_level_read's wait for the ready node, counted from the start of the call.
constexpr uint64_t kReadyTimeoutMs = 1000;

int openNode(const char* path, int flags) {
    return TEMP_FAILURE_RETRY(open(cv::devicePath(path).c_str(), flags | O_NOCTTY | O_CLOEXEC));
}

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

} // namespace

ZirraUpdaterIntegration::~ZirraUpdaterIntegration() {
    closeDescriptors();
}

void ZirraUpdaterIntegration::closeDescriptors() {
    closeFd(mReadyFd);
    closeFd(mScanEnableFd);
    closeFd(mSpiFd);
}

// Every step must succeed. On any failure, everything opened so far is closed and mSpiFd stays -1,
// so the next operation starts over. mSpiFd is set only after all steps pass, and then the engine
// is powered on, which takes 2 s.
bool ZirraUpdaterIntegration::connectSpi() {
    if (mSpiFd >= 0) return true;
    uint8_t mode = SPI_MODE_0;
    uint8_t bits = 8;
    uint32_t speed = kZirraSpeedHz;
    const char* failure = nullptr;
    int spi = cv_open_device(kZirraSpidev, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (spi < 0) {
        failure = "can't open spidev node";
    } else if ((mReadyFd = openNode(kReadyNode, O_RDONLY)) < 0) {
        failure = "can't open ready sysfs";
    } else if ((mScanEnableFd = openNode(kScanEnableNode, O_WRONLY)) < 0) {
        failure = "can't open aim sysfs";
    } else if (cv_ioctl(spi, SPI_IOC_WR_MODE, &mode) < 0) {
        failure = "can't set spi mode";
    } else if (cv_ioctl(spi, SPI_IOC_WR_BITS_PER_WORD, &bits) < 0) {
        failure = "can't set bits per word";
    } else if (cv_ioctl(spi, SPI_IOC_WR_MAX_SPEED_HZ, &speed) < 0) {
        failure = "can't set max speed hz";
    }
    if (failure != nullptr) {
        puts(failure);
        closeFd(spi);
        closeDescriptors();
        return false;
    }
    mSpiFd = spi;
    // The result of the power-on is not checked.
    zirra_power_handler(1);
    return true;
}

int ZirraUpdaterIntegration::zirra_power_handler(int on) {
    if (on != 0) {
        mPower.switchBoost(on);
        ALOGD("\nZirra Powering On\n");
        mPower.scan_power_enable(1);
        // Power-on waits 2 s before any transfer can follow.
        sleep_ms(2000);
        return 0;
    }
    ALOGD("Zirra Powering Off\n");
    mPower.restartIntoApplication("Zirra");
    return 0;
}

int ZirraUpdaterIntegration::low_level_write(unsigned char byte) {
    if (!connectSpi()) return -2;
    // A 253rd byte before a flush is refused and dropped; the bytes already held stay.
    if (mTxCount >= static_cast<int32_t>(kSpiMaxPayload)) return -2;
    // Payload bytes sit after the header slot, where buildSpiFrame will place them.
    mTxFrame[kSpiHeaderSize + mTxCount++] = byte;
    return 0;
}

int ZirraUpdaterIntegration::low_level_flush() {
    // Whatever happens, the held payload is gone: the next message goes out alone.
    const size_t count = static_cast<size_t>(mTxCount);
    // The count is cleared before anything can fail, so an early return drops the held bytes.
    mTxCount = 0;
    if (!connectSpi()) {
        puts("Unable to open spi device");
        return -2;
    }
    if (wakeUpReader() != 0) {
        printf("\nUnable to wake up zirra");
        return -2;
    }
    uint8_t payload[kSpiMaxPayload];
    // The payload is copied out first because buildSpiFrame zeroes its output before copying;
    // building in place would wipe it.
    memcpy(payload, mTxFrame + kSpiHeaderSize, count);
    buildSpiFrame(payload, count, mTxFrame);
    uint8_t discarded[kSpiFrameSize];
    // Whatever the engine clocks back during this send is thrown away; answers come only through
    // low_level_read.
    if (Spi_Transfer(mTxFrame, discarded, kSpiFrameSize) < 0) {
        puts("can't send spi message");
        return -2;
    }
    return 0;
}

int ZirraUpdaterIntegration::low_level_read(unsigned char& byte) {
    const uint64_t start = getTimeTicks();
    // Position 0 means no payload is being handed out, so a new frame is fetched; otherwise the
    // next byte comes from the held frame with no SPI traffic. For example, a frame announcing 3
    // bytes serves three calls, the third resets the position, and the fourth fetches again.
    if (mRxPosition == 0) {
        if (!connectSpi()) return -2;
        while (isReady() != 1) {
            if (msTimeout(start, kReadyTimeoutMs)) {
                puts("[READ] -> Timeount");
                return -1;
            }
            sleep_ms(1);
        }
        memset(mRxFrame, 0, sizeof(mRxFrame));
        const uint8_t zeros[kSpiFrameSize] = {};
        // Zeros clock in the engine's frame. A frame without a marker leaves mRxSize at 0, so the
        // call returns -1.
        if (Spi_Transfer(zeros, mRxFrame, kSpiFrameSize) < 0) return -2;
        ParserReceivedData(mRxFrame, kSpiFrameSize);
    }
    if (mRxSize == 0 || mRxPayload == nullptr) return -1;
    byte = mRxPayload[mRxPosition++];
    if (mRxPosition >= mRxSize) {
        mRxPosition = 0;
        mRxSize = 0;
    }
    return 0;
}

void ZirraUpdaterIntegration::low_level_deinit() {
    // If never connected, there is no power cycle. Unlike the UART transport, a later operation
    // reconnects and powers the engine on again.
    if (mSpiFd < 0) return;
    zirra_power_handler(0);
    closeDescriptors();
    mRxPosition = 0; // nothing of the old engine's frame is handed out any more
    mRxSize = 0;
}

int ZirraUpdaterIntegration::Spi_Transfer(const unsigned char* tx, unsigned char* rx, int length) {
    // Returns -3 when no device is open, when both buffers are null, or when the length is below
    // 1.
    if (mSpiFd < 0 || (tx == nullptr && rx == nullptr) || length < 1) return -3;
    // One-sided transfers use plain write or read and return their count, which may be short. A
    // two-sided transfer is a single SPI_IOC_MESSAGE and returns `length`.
    if (rx == nullptr) {
        const ssize_t n = write(mSpiFd, tx, static_cast<size_t>(length));
        if (n < 0) {
            printf("can't write spi message (%d) [%p %p %d]\n", errno, static_cast<const void*>(tx),
                   static_cast<void*>(rx), length);
            return -3;
        }
        return static_cast<int>(n);
    }
    if (tx == nullptr) {
        const ssize_t n = read(mSpiFd, rx, static_cast<size_t>(length));
        if (n < 0) {
            printf("can't read spi message (%d)\n", errno);
            return -3;
        }
        return static_cast<int>(n);
    }
    spi_ioc_transfer transfer{};
    transfer.tx_buf = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(tx));
    transfer.rx_buf = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(rx));
    transfer.len = static_cast<uint32_t>(length);
    // A result of 0 from the ioctl is treated as a failure too.
    if (cv_ioctl(mSpiFd, SPI_IOC_MESSAGE(1), &transfer) <= 0) {
        printf("can't write / read spi message (%d)\n", errno);
        return -3;
    }
    return length;
}

void ZirraUpdaterIntegration::ParserReceivedData(const unsigned char* frame, unsigned length) {
    // Only whole 256-byte frames are parsed.
    if (length != kSpiFrameSize) {
        puts("Error on Receive Data: rxLend out of bound");
        return;
    }
    const SpiFrameFound found = findSpiFrame(frame, length);
    // A frame without a marker leaves the receive state as it was.
    if (!found.marker) return;
    // The payload is handed out from the transport's own receive frame.
    if (frame != mRxFrame) memcpy(mRxFrame, frame, kSpiFrameSize);
    if (found.offset > 0)
        printf("Found msg with ofset %d (bytes)\n", static_cast<int>(found.offset));
    // A marker with an impossible length clears the payload, so reads return -1 until the next
    // frame.
    if (!found.valid) {
        mRxSize = 0;
        mRxPayload = nullptr;
        return;
    }
    mRxSize = found.length;
    mRxPayload = mRxFrame + found.offset + kSpiHeaderSize;
}

int ZirraUpdaterIntegration::isReady() {
    char text[3] = {};
    // pread at offset 0 rereads the node from its start on each poll without seeking. Fewer than
    // two bytes counts as not ready, and only "1\n" counts as ready.
    if (mReadyFd < 0 || pread(mReadyFd, text, sizeof(text), 0) < 2) return 0;
    return text[0] == '1' && text[1] == '\n' ? 1 : 0;
}

int ZirraUpdaterIntegration::wakeUpReader() {
    // Writes 1 to scan_enable by its path, opening the node anew each time; returns 0 on success
    // and -1 on failure.
    return write_int(kScanEnableNode, 1);
}

} // namespace fz
