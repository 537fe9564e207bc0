#include "msp430_packet.h"

#include <algorithm>
#include <iterator>

namespace devicelib {

namespace {

// The order of the LED bytes that end both packets: in progress, good-read, notification.
constexpr int kLedOrder[] = {3, 0, 2};
constexpr size_t kLedBytes = std::size(kLedOrder);

// Writes the LED bytes into the last kLedBytes bytes of `packet`.
template <size_t N>
void putLedBytes(std::array<uint8_t, N>& packet, int led, int colour) {
    for (size_t i = 0; i < kLedBytes; ++i) {
        packet[N - kLedBytes + i] = kLedOrder[i] == led && colour != 0 ? 0xFF : 0x00;
    }
}

// The low 16 bits of `value`, most significant byte first.
void putU16(uint8_t* out, int value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    out[0] = static_cast<uint8_t>(bits >> 8);
    out[1] = static_cast<uint8_t>(bits);
}

} // namespace

bool isMsp430Led(int led) {
    return std::find(std::begin(kLedOrder), std::end(kLedOrder), led) != std::end(kLedOrder);
}

Msp430BlinkPacket msp430BlinkPacket(int led, int count, int onMs, int offMs, int colour) {
    Msp430BlinkPacket packet{0x07, 0x02};
    putU16(&packet[2], count);
    putU16(&packet[4], onMs);
    putU16(&packet[6], offMs);
    packet[8] = 0xFF;
    putLedBytes(packet, led, colour);
    return packet;
}

Msp430SetPacket msp430SetPacket(int led, int colour) {
    Msp430SetPacket packet{0x06, 0x02, 0xFF};
    putLedBytes(packet, led, colour);
    return packet;
}

} // namespace devicelib
