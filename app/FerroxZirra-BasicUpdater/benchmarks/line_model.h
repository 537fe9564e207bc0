// What one road of the bootloader session costs by definition: the frames the engine protocols
// put on the line, the session's fixed pauses and the reads meant to find nothing, priced for
// each transport. Written from the frame layouts and the session's steps, not from the code
// under test, so that a figure measured against it shows time the code adds.
#pragma once

#include <stdint.h>

#include <vector>

namespace fz::bench {

enum class Transport { kSerial, kSpi };

// Line time in ms of `bytes` clocked on the transport: 10 bits a byte at 115200 baud on the
// UART, 8 bits a byte at 6 MHz on SPI.
double lineTimeMs(Transport transport, uint64_t bytes);

// What a read meant to find nothing costs, in ms: the UART's 100 ms wait; on SPI the wait for
// `ready`, checked at once and then every 1 ms until more than 1000 ms have passed (1001 ms).
double emptyReadMs(Transport transport);

// One road of the session.
struct Road {
    std::vector<uint32_t> messages; // bytes of each message the unit sends
    std::vector<uint32_t> answers;  // bytes of each answer the engine sends
    double pausesMs = 0;            // the session's own pauses
    int emptyReads = 0;             // transport reads that are meant to find nothing

    // The road's time on `transport`, in ms.
    double costMs(Transport transport) const;
    // Bytes it clocks on `transport`.
    uint64_t lineBytes(Transport transport) const;
};

// TryBootloaderFlooding: 1000 silent heartbeats 1 ms apart, the incoming bytes dropped, one
// heartbeat answered.
Road floodRoad();
// TransferFile of `size` bytes, every block accepted at the first try.
Road transferRoad(uint32_t size);
// ExecuteFile, answered.
Road executeRoad();

} // namespace fz::bench
