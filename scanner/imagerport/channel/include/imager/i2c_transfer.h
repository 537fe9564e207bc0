// One message to the imager engine's command processor: one i2c-dev I2C_RDWR transfer to bus
// address 0x5C on a rooted device node, opened for the message and closed after it. Shared by
// the engine access and the firmware updater; the callers decide what to log.
#pragma once

#include <stdint.h>

namespace imager {

constexpr uint16_t kEngineAddress = 0x5C;

enum class I2cResult {
    kDone,
    kNoDevice,       // the node did not open (errno kept)
    kTransferFailed, // I2C_RDWR failed (errno kept)
};

// Writes `length` bytes of `data`, or reads `length` bytes into it when `read` is set.
I2cResult i2cTransfer(const char* devicePath, bool read, uint8_t* data, uint16_t length);

} // namespace imager
