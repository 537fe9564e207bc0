/*
 * Writes a text to a device node for the GPS glue. The path is mapped under the device root, and
 * the whole text must go out in one write; otherwise the call logs at debug level and returns -1.
 */
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <android-base/unique_fd.h>
#include <log/log.h>

#include "cv/device_root.h"
#include "gps_glue.h"

int gps_sysfs_write(const char* path, const char* text) {
    if (path == nullptr || text == nullptr) return -1;
    const android::base::unique_fd fd(
            TEMP_FAILURE_RETRY(open(cv::devicePath(path).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)));
    const size_t length = strlen(text);
    if (!fd.ok() ||
        TEMP_FAILURE_RETRY(write(fd.get(), text, length)) != static_cast<ssize_t>(length)) {
        ALOGD("write_int write fail, path=%s, val=%s\n", path, text);
        return -1;
    }
    return 0;
}
