#include "log_collector.h"

#include <android-base/unique_fd.h>
#include <android/log.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cv/clock.h"
#include "cv/device_root.h"

namespace wlanlog {

namespace {

using android::base::unique_fd;

constexpr int kLevelError = 3;
constexpr int kLevelDebug = 0;
constexpr size_t kNameSize = 257;
constexpr size_t kReadSize = 4096;
constexpr uint64_t kStartDelayMs = 2000;

// Writes all of `data`; false when a write fails.
bool writeAll(const CollectorVariant& c, int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        logger_print(kLevelDebug, "%s%d bytes written\n", c.prefix, static_cast<int>(written));
        if (written <= 0) {
            logger_print(kLevelError, "%sFailed to write bytes Exiting\n", c.prefix);
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// One pass over an open source: read from offset 0 and copy what came. The source is closed
// when the read fails. False when the output cannot be written.
bool copyPass(const CollectorVariant& c, unique_fd& source, int output) {
    char data[kReadSize + 1] = {};
    lseek(source.get(), 0, SEEK_SET);
    const ssize_t n = read(source.get(), data, kReadSize);
    if (n < 0) {
        logger_print(kLevelError, "%sread Invalid handle %d\n", c.prefix, static_cast<int>(n));
        logger_print(kLevelDebug, "%sInvalid handle reopen the sysfs file\n", c.prefix);
        source.reset();
        return true;
    }
    if (n == 0) return true;
    logger_print(kLevelDebug, "%s%d bytes read\n", c.prefix, static_cast<int>(n));
    logger_print(kLevelDebug, "%sWriting %d bytes\n", c.prefix, static_cast<int>(n));
    return writeAll(c, output, data, static_cast<size_t>(n));
}

} // namespace

void logger_print(int level, const char* format, ...) {
    if (level < kLevelError) return;
    va_list args;
    va_start(args, format);
    __android_log_vprint(level == kLevelError ? ANDROID_LOG_ERROR : level, LOG_TAG, format, args);
    va_end(args);
}

std::string outputName(const CollectorVariant& c, const tm& start) {
    char name[kNameSize];
    snprintf(name, sizeof(name), c.outputFormat, start.tm_year + 1900, start.tm_mon + 1,
             start.tm_mday, start.tm_hour, start.tm_min, start.tm_sec);
    return name;
}

int runCollector(const CollectorVariant& c, uint64_t passLimit) {
    logger_print(kLevelDebug, "%s", c.startMessage);
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    const std::string output = cv::devicePath(outputName(c, local).c_str());
    cv_sleep_ms(kStartDelayMs);

    umask(022);
    // A link or any other kind of file planted at the predictable name is refused: opened
    // without following, without blocking (a FIFO) and without truncating, then checked to be
    // a regular file with no other name (a hard link) before it is emptied.
    const unique_fd out(open(output.c_str(),
                             O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                             0644));
    struct stat kind {};
    if (out.get() < 0 || fstat(out.get(), &kind) != 0 || !S_ISREG(kind.st_mode) ||
        kind.st_nlink != 1 || ftruncate(out.get(), 0) != 0 || fcntl(out.get(), F_SETFL, 0) != 0) {
        logger_print(kLevelError, "Could not open output log file");
        return 1;
    }
    const std::string sourcePath = cv::devicePath(c.sourceNode);
    unique_fd source;
    for (uint64_t pass = 0; passLimit == 0 || pass < passLimit; ++pass) {
        if (source.get() < 0) {
            logger_print(kLevelError, "%s", c.reopenMessage);
            cv_sleep_ms(c.pauseMs);
            source.reset(open(sourcePath.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
            continue;
        }
        if (!copyPass(c, source, out.get())) return 1;
        cv_sleep_ms(c.pauseMs);
    }
    return 0;
}

} // namespace wlanlog
