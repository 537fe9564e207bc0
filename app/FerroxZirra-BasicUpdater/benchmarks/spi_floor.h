// The SPI line's own floor under a road: the transfers the road made, made again on the same
// node as the transport makes them (the wake-up record on `scan_enable` before a message, `ready`
// read before a receive frame, one 256-byte full-duplex transfer each), through the same fake
// spidev and engine, with no updater code in between; and for each read meant to find nothing,
// `ready` read as often as the transport reads it while it waits (the wait itself is the model's).
#pragma once

#include <vector>

#include <android-base/unique_fd.h>

#include "cvtest/device_root.h"
#include "cvtest/fake_spidev.h"

namespace fz::bench {

class SpiFloor {
  public:
    // Opens the spidev and `ready` nodes as the transport does.
    explicit SpiFloor(const cvtest::DeviceRoot& root);

    // Reads `ready` for `emptyReads` reads finding nothing, then makes `transfers` again; throws
    // when the engine is not ready for a receive frame the road read, or sends no frame in it.
    void replay(int emptyReads, const std::vector<cvtest::FakeSpidev::Transfer>& transfers);

  private:
    // set in ctor, never change
    const cvtest::DeviceRoot& mRoot;
    android::base::unique_fd mSpi;
    android::base::unique_fd mReady;
};

} // namespace fz::bench
