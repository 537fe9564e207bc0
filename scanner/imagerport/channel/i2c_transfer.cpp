/*
 * Opens the device node for this one call and sends a single I2C_RDWR message to the engine
 * address, reading or writing as the caller asks; open and ioctl failures map to distinct results,
 * and the descriptor closes on every return.
 */
#include "imager/i2c_transfer.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <android-base/unique_fd.h>

#include "cv/device_io.h"

namespace imager {

I2cResult i2cTransfer(const char* devicePath, bool read, uint8_t* data, uint16_t length) {
    const android::base::unique_fd fd(
            cv_open_device(devicePath, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd < 0) return I2cResult::kNoDevice;
    i2c_msg message{};
    message.addr = kEngineAddress;
    message.flags = read ? I2C_M_RD : 0;
    message.len = length;
    message.buf = data;
    i2c_rdwr_ioctl_data request{&message, 1};
    if (cv_ioctl(fd.get(), I2C_RDWR, &request) < 0) return I2cResult::kTransferFailed;
    return I2cResult::kDone;
}

} // namespace imager
