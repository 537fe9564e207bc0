// The SPI frames of the Zirra engine: every transfer is 256 bytes full duplex. The unit sends
// 93 88, the payload length (16-bit big-endian), the payload, zeros; the engine answers
// 9A 88, length, payload, starting at any offset of its 256 bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace fz {

constexpr size_t kSpiFrameSize = 256;
constexpr size_t kSpiHeaderSize = 4;
constexpr size_t kSpiMaxPayload = kSpiFrameSize - kSpiHeaderSize;

struct SpiFrameFound {
    bool marker = false; // 9A 88 seen
    size_t offset = 0;   // of the marker
    uint16_t length = 0; // announced payload length
    bool valid = false;  // 1 <= length <= the bytes after the header
};

// Finds the engine's frame in `length` received bytes (outside input). Only whole transfers
// of 256 bytes are searched; anything else finds nothing.
SpiFrameFound findSpiFrame(const uint8_t* frame, size_t length);

// Builds the unit's frame around `count` (at most 252) payload bytes into `out` (256 bytes).
void buildSpiFrame(const uint8_t* payload, size_t count, uint8_t* out);

} // namespace fz
