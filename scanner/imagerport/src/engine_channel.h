// The engine command channel: one i2c-dev transfer per call to the engine's command processor
// at bus address 0x5C on /dev/zevo_vaz, and the firmware-generation probe built on it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "imager/i2c_transfer.h"

namespace imagerport {

using imager::kEngineAddress;
constexpr int kMaxTransferLength = 0xFFFF;

// Two's complement of the 16-bit byte sum, low 8 bits.
uint8_t frameChecksum(const uint8_t* bytes, size_t count);

// Dotted version numbers compared part by part as numbers; a missing part counts as 0.
// Answers <0, 0 or >0.
int compareVersions(const char* a, const char* b);

// True when the engine's application firmware is "1.2.0.1" or newer; any failure counts as
// old firmware.
bool isNewQuarzo2FW();

} // namespace imagerport

// One write / read of `length` bytes (0 to 0xFFFF) to the engine; `address` is not used.
// Answer 1 when the transfer went through, else 0.
int WriteCmd(char address, unsigned char* data, int length);
int ReadCmd(char address, unsigned char* data, int length);
