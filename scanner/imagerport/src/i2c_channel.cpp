#undef LOG_TAG
#define LOG_TAG "CV-I2C_DBG"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <stdio.h>

#include <android-base/unique_fd.h>
#include <log/log.h>

#include "cv/device_io.h"
#include "cv/device_root.h"
#include "engine_channel.h"

namespace {

constexpr char kMiscDevice[] = "/dev/zevo_vaz";

int transfer(bool read, unsigned char* data, int length) {
    if (length < 0 || length > imagerport::kMaxTransferLength) return 0;
    const android::base::unique_fd fd(
            open(cv::devicePath(kMiscDevice).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd < 0) {
        ALOGE("Unable to open misc device %s", kMiscDevice);
        return 0;
    }
    i2c_msg message{};
    message.addr = imagerport::kEngineAddress;
    message.flags = read ? I2C_M_RD : 0;
    message.len = static_cast<uint16_t>(length);
    message.buf = data;
    i2c_rdwr_ioctl_data request{&message, 1};
    if (cv_ioctl(fd.get(), I2C_RDWR, &request) < 0) {
        perror("IOCTL on misc device");
        if (read) {
            ALOGE("ReadCommand: Unable to perform IOCTL on %s", kMiscDevice);
        } else {
            ALOGE("WriteCommand: Unable to perform IOCTL on %s", kMiscDevice);
        }
        return 0;
    }
    return 1;
}

} // namespace

int WriteCmd(char, unsigned char* data, int length) {
    return transfer(false, data, length);
}

int ReadCmd(char, unsigned char* data, int length) {
    return transfer(true, data, length);
}
