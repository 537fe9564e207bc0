// One-line sysfs attribute files, read and written as text.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <android-base/unique_fd.h>
#include <log/log.h>

#include "cv/stream.h"
#include "device.h"
#include "devicelib_internal.h"

namespace {

// sysfs_read keeps at most 50 characters of the first line. A longer line is cut at 50 and the
// returned count stops there too, so callers cannot tell a 50-character line from a longer one.
constexpr unsigned kMaxLine = 50;

// Opens a device path read-write; writers truncate, so a plain file acts like a sysfs node.
android::base::unique_fd openForWrite(const char* path) {
    // cv_device_path maps the path into the device root first. If mapping fails, an empty
    // unique_fd comes back, and writeNode reports that as -1.
    char rooted[PATH_MAX];
    if (cv_device_path(path, rooted, sizeof(rooted)) != 0) return {};
    return android::base::unique_fd(open(rooted, O_RDWR | O_TRUNC | O_NOCTTY | O_CLOEXEC));
}

} // namespace

namespace devicelib {

// Copies at most len bytes of src, stopping early at its first NUL, and always adds a terminator,
// so dst needs len + 1 bytes. A negative len leaves dst untouched. Example: src "ACME Cells" with
// len 4 gives "ACME\0".
void copyBounded(char* dst, const char* src, int len) {
    if (len < 0) return;
    const size_t n = strnlen(src, static_cast<size_t>(len));
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Returns false on overflow or on text left after the digits: "2014-23" fails because end stops at
// '-'. Text with no digits passes: "" or "abc" gives true, value 0 and anyDigits false, so callers
// must check anyDigits themselves.
bool parseInt(const char* text, int* value, bool* anyDigits) {
    // strtol only sets errno on error, so a stale ERANGE from an earlier call would otherwise fail
    // this parse.
    errno = 0;
    char* end = nullptr;
    const long parsed = strtol(text, &end, 10);
    *anyDigits = end != text;
    // Where long is 64 bits, a value that fits in long but not in int is rejected here as well.
    if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    if (*anyDigits && *end != '\0') return false;
    *value = static_cast<int>(parsed);
    return true;
}

// Sixteen bytes hold any int in decimal, since "-2147483648" is 11 characters plus NUL. Only a
// short write (-2) is logged; both failure kinds come back as -1.
int writeInt(const char* path, int value) {
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    const int result = writeNode(path, text, strlen(text));
    if (result == -2) ALOGD("write_int write fail, path=%s, val=%d\n", path, value);
    return result == 0 ? 0 : -1;
}

// Result codes: 0 when every byte was written, -1 when open failed, -2 on a short or failed write.
// No newline is appended, so a node ends up holding exactly data.
int writeNode(const char* path, const char* data, size_t len) {
    android::base::unique_fd fd = openForWrite(path);
    if (!fd.ok()) return -1;
    return write(fd.get(), data, len) == static_cast<ssize_t>(len) ? 0 : -2;
}

// Returns read()'s byte count, or -1 when the path can't be mapped or opened. data is not
// terminated.
int readNode(const char* path, char* data, size_t len) {
    char rooted[PATH_MAX];
    if (cv_device_path(path, rooted, sizeof(rooted)) != 0) return -1;
    android::base::unique_fd fd(open(rooted, O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!fd.ok()) return -1;
    return static_cast<int>(read(fd.get(), data, len));
}

} // namespace devicelib

extern "C" {

// Returns the length of the stored first line, which can be larger than len when dst got
// truncated; 0 means the first line was empty; -1 means open or read failed. At most len
// characters plus a terminator go into dst.
int sysfs_read(const char* path, char* dst, unsigned int len) {
    char rooted[PATH_MAX];
    FILE* file = nullptr;
    if (cv_device_path(path, rooted, sizeof(rooted)) == 0) file = cv_open_stream(rooted, O_RDONLY);
    if (file == nullptr) {
        ALOGE("sysfs_read: cannot open %s", path);
        return -1;
    }
    char line[kMaxLine + 1];
    unsigned count = 0;
    int c;
    // The loop ends at 50 characters, at a newline or at EOF. A newline is consumed but never
    // stored, so "Mains\n" yields "Mains".
    while (count < kMaxLine && (c = fgetc(file)) != EOF && c != '\n') {
        line[count++] = static_cast<char>(c);
    }
    line[count] = '\0';
    if (ferror(file)) {
        ALOGE("sysfs_read: error while reading file %s , errno: %d", path, errno);
        fclose(file);
        return -1;
    }
    // Truncation only logs a warning; the full count is still returned.
    if (len < count) {
        ALOGW("sysfs_read: please consider a bigger buffer to read %s , now output will be "
              "truncated!",
              path);
    }
    devicelib::copyBounded(dst, line, static_cast<int>(len < count ? len : count));
    fclose(file);
    return static_cast<int>(count);
}

int sysfs_read_int(const char* path, int* out) {
    char text[kMaxLine + 1];
    // Passing kMaxLine as len lets the whole line fit in text. An empty first line returns 0 and
    // counts as a failure here.
    if (sysfs_read(path, text, kMaxLine) <= 0) {
        ALOGE("sysfs_read_int: sysfs_read error for %s", path);
        return -1;
    }
    if (text[0] == '\0') ALOGW("sysfs_read_int: sysfs_read returned an empty string for %s", path);
    int value = 0;
    bool anyDigits = false;
    // "12abc" fails to parse. Text without digits is accepted as 0, with only the warning below.
    if (!devicelib::parseInt(text, &value, &anyDigits)) {
        ALOGE("sysfs_read_int: strtol parsing failure for %s", path);
        return -1;
    }
    if (!anyDigits) ALOGW("sysfs_read_int: strtol no conversion for %s", path);
    *out = value;
    return 0;
}

// -1 serves both as the failure result and as a value read from the file, so callers cannot tell
// them apart.
int read_int(const char* path) {
    int value = -1;
    if (sysfs_read_int(path, &value) != 0) {
        ALOGE("read_int: %s sysfs_read_int failed!", path);
        return -1;
    }
    return value;
}

// Also returns 0 when the line was truncated to len; dst needs len + 1 bytes.
int read_char(const char* path, char* dst, int len) {
    if (len < 0 || sysfs_read(path, dst, static_cast<unsigned>(len)) <= 0) {
        ALOGE("read_char: read_char error for %s", path);
        return -1;
    }
    return 0;
}

// An empty line passes the < 0 check and then falls through to -1. Only the exact words "enabled"
// and "disabled" match, once the newline is stripped.
int read_active(const char* path) {
    char text[21];
    if (sysfs_read(path, text, 20) < 0) {
        ALOGE("read_active: error for %s", path);
        return -1;
    }
    if (strcmp(text, "enabled") == 0) return 1;
    if (strcmp(text, "disabled") == 0) return 0;
    return -1;
}

// Any non-zero flag writes "enabled". Both words are written with no trailing newline.
int write_active(const char* path, int flag) {
    const char* text = flag ? "enabled" : "disabled";
    const int result = devicelib::writeNode(path, text, strlen(text));
    if (result == -2) ALOGD("write_active write fail, path = %s, val=%s\n", path, text);
    return result == 0 ? 0 : -1;
}

int write_int(const char* path, int value) {
    return devicelib::writeInt(path, value);
}

} // extern "C"
