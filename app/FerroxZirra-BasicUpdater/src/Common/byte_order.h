// Fixed-order reads and writes of multi-byte fields in wire buffers.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace fz {

// Big-endian (bootloader frames): `width` bytes of `value`, most significant first.
inline void storeBe(uint8_t* dst, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        dst[i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
    }
}

inline uint32_t loadBe(const uint8_t* src, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value = (value << 8) | src[i];
    }
    return value;
}

// Little-endian (engine command payloads).
inline void storeLe(uint8_t* dst, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        dst[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

inline uint32_t loadLe(const uint8_t* src, size_t width) {
    uint32_t value = 0;
    for (size_t i = width; i > 0; --i) {
        value = (value << 8) | src[i - 1];
    }
    return value;
}

} // namespace fz
