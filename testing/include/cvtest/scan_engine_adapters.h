// Puts a FakeScanEngine behind the unit's nodes: its power follows the records written to
// power_enable (a FIFO, read before every exchange: 0 off, 1 application, 2 bootloader), and
// its bytes travel over the serial line /dev/ttyO3 (a pseudo-terminal, drained even while the
// engine is off) or over the SPI node /dev/spidev2.0 (93 88 frames in, 9A 88 frames out,
// `ready` reading "1\n" while the engine has bytes to send).
#pragma once

#include <stddef.h>

#include <memory>
#include <mutex>

#include "cvtest/device_root.h"
#include "cvtest/fake_scan_engine.h"
#include "cvtest/fake_serial_line.h"
#include "cvtest/fake_spidev.h"

namespace cvtest {

// The engine and its power records; every use of the engine holds the lock.
class PoweredScanEngine {
  public:
    explicit PoweredScanEngine(const DeviceRoot& root);
    ~PoweredScanEngine();
    PoweredScanEngine(const PoweredScanEngine&) = delete;
    PoweredScanEngine& operator=(const PoweredScanEngine&) = delete;

    // Runs `f(engine)` under the lock, after the power records written so far.
    template <class F>
    auto with(F f) {
        std::lock_guard<std::mutex> lock(mMutex);
        applyPowerLocked();
        return f(mEngine);
    }

  private:
    void applyPowerLocked();

    std::mutex mMutex;
    FakeScanEngine mEngine; // guarded by mMutex
    int mPowerFd = -1;      // the power_enable FIFO, held open read-write
    std::string mRecords;   // guarded by mMutex: power bytes not yet applied
};

class ScanEngineOnSerial {
  public:
    explicit ScanEngineOnSerial(const DeviceRoot& root);
    PoweredScanEngine& engine() { return mEngine; }
    FakeSerialLine& line() { return mLine; }

  private:
    PoweredScanEngine mEngine;
    FakeSerialLine mLine;
};

class ScanEngineOnSpi {
  public:
    // The engine's frames start at `frameOffset` of each 256-byte transfer.
    ScanEngineOnSpi(const DeviceRoot& root, size_t frameOffset = 0);
    ~ScanEngineOnSpi();
    PoweredScanEngine& engine() { return mEngine; }
    FakeSpidev& spi() { return *mSpi; }

  private:
    std::vector<uint8_t> exchange(const FakeSpidev::Transfer& transfer);

    size_t mFrameOffset;
    PoweredScanEngine mEngine;
    std::shared_ptr<FakeSpidev> mSpi = std::make_shared<FakeSpidev>();
    int mReadyFd = -1; // the `ready` node, held open: rewritten in place when it changes
    // used on the ioctl's thread
    std::vector<uint8_t> mOutgoing; // engine bytes not yet sent
    bool mReady = false;            // what `ready` reads
};

} // namespace cvtest
