#include "line_model.h"

namespace fz::bench {

namespace {

// UART: 115200 baud, a start bit, 8 data bits, a stop bit.
constexpr double kUartBitsPerByte = 10;
constexpr double kUartBaud = 115200;
// SPI: 8 bits a byte at 6 MHz, always whole 256-byte frames of at most 252 payload bytes.
constexpr double kSpiHz = 6000000;
constexpr uint32_t kSpiFrame = 256;
constexpr uint32_t kSpiPayload = 252;
constexpr double kUartEmptyReadMs = 100;
constexpr double kSpiEmptyReadMs = 1001;

// Bootloader frames: start byte, flags, 16-bit length, 16-bit command, arguments, 16-bit
// check value. A heartbeat and its answer are the start byte and the flags alone.
constexpr uint32_t kHeartbeat = 2;
constexpr uint32_t kHeartbeatAnswer = 2;
constexpr uint32_t kFrameOverhead = 1 + 1 + 2 + 2 + 2;
constexpr uint32_t command(uint32_t arguments) {
    return kFrameOverhead + arguments;
}
constexpr uint32_t kBeginTransfer = command(2); // file type, second byte
constexpr uint32_t kEndTransfer = command(0);
constexpr uint32_t kExecute = command(2); // file type, second byte
constexpr uint32_t transferWrite(uint32_t size) {
    return command(4 + 4 + size); // offset, size, data
}
// Answers: start byte, flags, 16-bit length, 16-bit status, their fields, 16-bit check value.
constexpr uint32_t kStatusAnswer = 1 + 1 + 2 + 2 + 2;
constexpr uint32_t kTransferWriteAnswer = kStatusAnswer + 4; // and the 32-bit value
static_assert(transferWrite(128) == 144, "a full block's frame is 144 bytes");

// The session's steps and pauses.
constexpr int kFloodHeartbeats = 1000;
constexpr double kFloodPauseMs = 1;
constexpr double kBeginPauseMs = 2000;
constexpr double kFirstBlockPauseMs = 2000;
constexpr double kBlockPauseMs = 1;
constexpr uint32_t kBlock = 128;

void exchange(Road& road, uint32_t message, uint32_t answer) {
    road.messages.push_back(message);
    road.answers.push_back(answer);
}

} // namespace

double lineTimeMs(Transport transport, uint64_t bytes) {
    const double bits = transport == Transport::kSerial ? kUartBitsPerByte : 8;
    const double rate = transport == Transport::kSerial ? kUartBaud : kSpiHz;
    return static_cast<double>(bytes) * bits / rate * 1000;
}

uint64_t Road::lineBytes(Transport transport) const {
    uint64_t bytes = 0;
    for (const std::vector<uint32_t>* list : {&messages, &answers}) {
        for (uint32_t size : *list) {
            // SPI: one frame a message; an answer is read in frames of up to 252 bytes.
            bytes += transport == Transport::kSerial
                             ? size
                             : uint64_t{kSpiFrame} * ((size + kSpiPayload - 1) / kSpiPayload);
        }
    }
    return bytes;
}

double emptyReadMs(Transport transport) {
    return transport == Transport::kSerial ? kUartEmptyReadMs : kSpiEmptyReadMs;
}

double Road::costMs(Transport transport) const {
    return lineTimeMs(transport, lineBytes(transport)) + pausesMs +
           emptyReads * emptyReadMs(transport);
}

Road floodRoad() {
    Road road;
    for (int i = 0; i < kFloodHeartbeats; ++i) {
        road.messages.push_back(kHeartbeat); // silent: no answer
        road.pausesMs += kFloodPauseMs;
    }
    ++road.emptyReads; // the incoming bytes dropped
    exchange(road, kHeartbeat, kHeartbeatAnswer);
    return road;
}

Road transferRoad(uint32_t size) {
    Road road;
    road.pausesMs += kBeginPauseMs;
    ++road.emptyReads; // BeginTransfer drops the incoming bytes first
    exchange(road, kBeginTransfer, kStatusAnswer);
    ++road.emptyReads; // and the session once more after it
    road.pausesMs += kFirstBlockPauseMs;
    for (uint32_t offset = 0; offset < size; offset += kBlock) {
        const uint32_t block = size - offset < kBlock ? size - offset : kBlock;
        road.pausesMs += kBlockPauseMs;
        exchange(road, transferWrite(block), kTransferWriteAnswer);
    }
    exchange(road, kEndTransfer, kStatusAnswer);
    return road;
}

Road executeRoad() {
    Road road;
    ++road.emptyReads; // the incoming bytes dropped
    exchange(road, kExecute, kStatusAnswer);
    return road;
}

} // namespace fz::bench
