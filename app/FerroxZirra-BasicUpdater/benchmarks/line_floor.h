// The serial line's own floor under a road: the bytes the road put on the line, written to the
// same port one byte a write as the transport writes them, each answer of the fake engine read
// back one byte a read, with no updater code in between. What it costs in real time is the
// host's pseudo-terminal and the fake engine, the test line's share of the road's real time.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include <android-base/unique_fd.h>

#include "cvtest/device_root.h"
#include "cvtest/fake_serial_line.h"

namespace fz::bench {

// What a road exchanged over the line.
struct Transcript {
    std::vector<uint8_t> unit;                           // bytes the unit sent, in order
    std::vector<cvtest::FakeSerialLine::Answer> answers; // `after` counted within `unit`
};

class LineFloor {
  public:
    // Opens the line's port as the transport does (non-blocking, raw).
    LineFloor(const cvtest::DeviceRoot& root, const cvtest::FakeSerialLine& line);

    // Waits on the port as a read finding nothing does, `emptyReads` times (the line must stay
    // quiet), then plays the unit's side of `transcript` over it: each answer is awaited after
    // the bytes that came before it and must come back as it did for the road (throws
    // otherwise). Returns once the line has taken every byte.
    void replay(int emptyReads, const Transcript& transcript);

  private:
    // set in ctor, never change
    const cvtest::FakeSerialLine& mLine;
    android::base::unique_fd mFd;
};

} // namespace fz::bench
