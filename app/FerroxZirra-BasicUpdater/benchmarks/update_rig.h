// The unit as the natives drive an update: reader type, board, power module and boost node in
// the device root, the fake scan engine behind the serial or SPI nodes, the session with its
// pauses through win_unix_syncro::Sleep, all on the virtual clock. Measures what a call costs
// and what the line's floor (line_floor.h, spi_floor.h) costs for the same bytes.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "LowUpdateInterface/low_update_interface.h"
#include "cvtest/device_root.h"
#include "cvtest/scan_engine_adapters.h"
#include "line_floor.h"
#include "line_model.h"
#include "spi_floor.h"

namespace fz::bench {

// What one call cost, in ms.
struct Cost {
    double pausesMs = 0; // the virtual clock's advance
    double realMs = 0;   // real time elapsed
    double lineMs = 0;   // line time of the bytes the engine's line clocked
    uint64_t lineBytes = 0;

    double totalMs() const { return pausesMs + realMs + lineMs; }
};

class UpdateRig {
  public:
    // Builds the unit and runs the session's Init; throws when the session cannot start.
    explicit UpdateRig(Transport transport);
    ~UpdateRig();
    UpdateRig(const UpdateRig&) = delete;
    UpdateRig& operator=(const UpdateRig&) = delete;

    Transport transport() const { return mTransport; }
    ILowUpdateInterface& session() { return *mSession; }
    // Puts the engine in its bootloader, as a restart does.
    void enterBootloader();
    // The image the engine keeps for a file type.
    std::vector<uint8_t> image(uint8_t fileType);

    // Runs `call` and measures it. Only the call lies between the clock readings: the rig's
    // counts (on SPI a copy of the call's transfers) are read before and after them.
    template <class F>
    Cost measure(F call) {
        const Counts before = counts();
        const Clocks start = clocks();
        call();
        const Clocks end = clocks();
        return costSince(before, start, end);
    }
    // Real ms of the line's floor under the last measured call, a road with `emptyReads` reads
    // meant to find nothing: its exchange replayed from the engine's state before that call (put
    // the engine there first). Throws when the engine answers otherwise than it did for the call.
    // On the serial line the reads finding nothing wait in real time, in the floor as well.
    double floorMs(int emptyReads);

  private:
    struct Clocks {
        uint64_t virtualNs;
        uint64_t realNs;
    };
    struct Counts {
        uint64_t lineBytes;
        size_t unitBytes; // serial: bytes from the unit, answers of the engine
        size_t answers;
        size_t transfers; // SPI
    };
    static Clocks clocks();
    Counts counts() const;
    Cost costSince(const Counts& before, const Clocks& start, const Clocks& end);
    cvtest::PoweredScanEngine& engine();

    // set in ctor, never change
    Transport mTransport;
    cvtest::DeviceRoot mRoot;
    std::unique_ptr<cvtest::FifoCapture> mBoost;
    std::unique_ptr<cvtest::ScanEngineOnSerial> mSerial;
    std::unique_ptr<cvtest::ScanEngineOnSpi> mSpi;
    ILowUpdateInterface* mSession = nullptr;
    std::unique_ptr<LineFloor> mSerialFloor;
    std::unique_ptr<SpiFloor> mSpiFloor;

    // of the last measured call
    Transcript mLast;                                   // serial
    std::vector<cvtest::FakeSpidev::Transfer> mLastSpi; // SPI
};

} // namespace fz::bench
