#include "engine_channel.h"

#include <vector>

#include "imager/i2c_transfer.h"

namespace qz2_channel {

namespace {

constexpr const char* kNodes[] = {"/dev/zevo_vaz", "/dev/quarzo"};

bool transfer(bool read, uint8_t* data, uint16_t length) {
    for (const char* node : kNodes) {
        const imager::I2cResult result = imager::i2cTransfer(node, read, data, length);
        if (result != imager::I2cResult::kNoDevice) return result == imager::I2cResult::kDone;
    }
    return false;
}

} // namespace

bool WriteCmd(const uint8_t* data, uint16_t length) {
    // The transfer gets a copy of its own; the caller's bytes are never handed out.
    std::vector<uint8_t> copy(data, data + length);
    return transfer(false, copy.data(), length);
}

bool ReadCmd(uint8_t* data, uint16_t length) {
    return transfer(true, data, length);
}

} // namespace qz2_channel
