// Little-endian field access for the libraries' files, independent of the host's byte order.
#pragma once

#include <cstdint>
#include <cstring>

namespace stsensors {

// The least significant byte goes first whatever the host's order. For example, 0x11223344 is
// stored as 44 33 22 11.
inline void putU32LE(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t getU32LE(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}
inline void putU16LE(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// The bytes are combined in int after promotion and then narrowed back to 16 bits.
inline uint16_t getU16LE(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// memcpy moves the float's bit pattern into an integer without breaking aliasing rules. The bits
// are then stored like any uint32.
inline void putFloatLE(uint8_t* p, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    putU32LE(p, bits);
}
inline float getFloatLE(const uint8_t* p) {
    const uint32_t bits = getU32LE(p);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

} // namespace stsensors
