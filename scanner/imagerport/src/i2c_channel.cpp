/*
 * Carries WriteCmd and ReadCmd to the engine as single transfers on the misc device, turning each
 * transfer result into 1 or 0 and logging the cause of a failure.
 */
#undef LOG_TAG
#define LOG_TAG "CV-I2C_DBG"

#include <stdio.h>

#include <log/log.h>

#include "engine_channel.h"
#include "imager/i2c_transfer.h"

namespace {

constexpr char kMiscDevice[] = "/dev/zevo_vaz";

int transfer(bool read, unsigned char* data, int length) {
    // Lengths outside 0 to 0xFFFF are refused before the cast to uint16_t, which would otherwise
    // wrap them.
    if (length < 0 || length > imagerport::kMaxTransferLength) return 0;
    switch (imager::i2cTransfer(kMiscDevice, read, data, static_cast<uint16_t>(length))) {
        case imager::I2cResult::kDone:
            return 1;
        case imager::I2cResult::kNoDevice:
            ALOGE("Unable to open misc device %s", kMiscDevice);
            return 0;
        case imager::I2cResult::kTransferFailed:
            perror("IOCTL on misc device");
            if (read) {
                ALOGE("ReadCommand: Unable to perform IOCTL on %s", kMiscDevice);
            } else {
                ALOGE("WriteCommand: Unable to perform IOCTL on %s", kMiscDevice);
            }
            return 0;
    }
    // Reached only for a result outside the three named ones.
    return 0;
}

} // namespace

int WriteCmd(char, unsigned char* data, int length) {
    return transfer(false, data, length);
}

int ReadCmd(char, unsigned char* data, int length) {
    return transfer(true, data, length);
}
