/*
 * Builds the unit's 256-byte SPI frames and finds the engine's answer frame inside a received
 * transfer.
 */
#include "LowLevel/spi_frame.h"

#include <string.h>

namespace fz {

SpiFrameFound findSpiFrame(const uint8_t* frame, size_t length) {
    SpiFrameFound found;
    if (frame == nullptr || length != kSpiFrameSize) return found;
    // The scan stops at offset 251 so the 4-byte header always fits, and the first marker wins.
    // For example, 9A 88 00 05 at offset 10 gives length 5, which is valid since 5 <= 242.
    for (size_t at = 0; at < kSpiMaxPayload; ++at) {
        if (frame[at] != 0x9A || frame[at + 1] != 0x88) continue;
        found.marker = true;
        found.offset = at;
        found.length = static_cast<uint16_t>(frame[at + 2] << 8 | frame[at + 3]);
        found.valid = found.length >= 1 && found.length <= kSpiFrameSize - at - kSpiHeaderSize;
        break;
    }
    return found;
}

void buildSpiFrame(const uint8_t* payload, size_t count, uint8_t* out) {
    // Longer payloads are cut to 252 bytes; count 0 gives a frame with only the header.
    if (count > kSpiMaxPayload) count = kSpiMaxPayload;
    memset(out, 0, kSpiFrameSize);
    out[0] = 0x93;
    out[1] = 0x88;
    out[2] = static_cast<uint8_t>(count >> 8);
    out[3] = static_cast<uint8_t>(count);
    if (count > 0) memcpy(out + kSpiHeaderSize, payload, count);
}

} // namespace fz
