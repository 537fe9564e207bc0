/*
 * Wraps the platform clock and sleep as millisecond helpers. It also writes values to control
 * nodes, opening each node under the device root for every write and closing it again.
 */
#include "LowLevel/ll_helpers.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <android-base/unique_fd.h>

#include "cv/clock.h"
#include "cv/device_root.h"

namespace {

// Writes all `length` bytes to the node; false when it cannot be opened or written whole.
bool writeNode(const char* path, const void* data, size_t length) {
    // unique_fd closes the node on every return path.
    const android::base::unique_fd fd(
            TEMP_FAILURE_RETRY(open(cv::devicePath(path).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)));
    if (!fd.ok()) return false;
    return TEMP_FAILURE_RETRY(write(fd.get(), data, length)) == static_cast<ssize_t>(length);
}

} // namespace

extern "C" {

uint64_t getTimeTicks() {
    // Converts nanoseconds to whole milliseconds, dropping the remainder.
    return cv_clock_now_ns() / 1000000u;
}

int msTimeout(uint64_t start, uint64_t timeout) {
    // Due only after strictly more than `timeout` ms; for example, start 1000 with timeout 50 is
    // first due at tick 1051.
    return getTimeTicks() - start > timeout ? 1 : 0;
}

void sleep_ms(unsigned ms) {
    cv_sleep_ms(ms);
}

int write_int(const char* path, int value) {
    // The zeroed 5-byte buffer pads short text, so value 1 writes '1' and three zero bytes. Text
    // over 4 characters, such as 12345, is cut by snprintf, reports length 5 and fails. A value
    // like -100 still fits.
    char record[5] = {};
    const int length = snprintf(record, sizeof(record), "%d", value);
    if (path == nullptr || length < 0 || length > 4 || !writeNode(path, record, 4)) {
        printf("write_int write fail, path=%s, val=%d\n", path != nullptr ? path : "(null)", value);
        return -1;
    }
    return 0;
}

int write_string(const char* path, const char* text) {
    if (text == nullptr) return -1;
    if (path == nullptr || !writeNode(path, text, strlen(text))) {
        printf("write_int write fail, path=%s, val=%s\n", path != nullptr ? path : "(null)", text);
        return -1;
    }
    return 0;
}

} // extern "C"
