// LED packets for the board's MSP430 microcontroller (vega): built here, written by the caller.
#pragma once

#include <stdint.h>

#include <array>

namespace devicelib {

using Msp430BlinkPacket = std::array<uint8_t, 12>;
using Msp430SetPacket = std::array<uint8_t, 6>;

// True for the LEDs the microcontroller drives (0, 2 and 3).
bool isMsp430Led(int led);

// Count, on and off times are cut to 16 bits, most significant byte first; the addressed
// LED's byte is 0xFF when `colour` is non-zero, every other LED byte 0x00.
Msp430BlinkPacket msp430BlinkPacket(int led, int count, int onMs, int offMs, int colour);
Msp430SetPacket msp430SetPacket(int led, int colour);

} // namespace devicelib
