/*
 * Reads and writes the modem's control nodes under the device root, and polls a node until it
 * shows a wanted level. readNode does the open, read and trace steps that read_sysfs and
 * read_text_sysfs share. read_sysfs turns the text into an int through nodeNumber, and levelPoll
 * calls read_sysfs again after each sleep. Each descriptor here is a unique_fd, so it is closed on
 * every return path. Failures are traced at the error level; callers see them only as 0 or an
 * empty buffer.
 */
#include "modem_nodes.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <android-base/unique_fd.h>

#include "cv/device_root.h"
#include "radio_layer.h"

namespace rha {

namespace {

// Room for a node's number and its newline: read_sysfs reads at most 127 bytes.
constexpr size_t kNodeTextSize = 128;
constexpr unsigned kPollIntervalMs = 10;

int openNode(const char* path, int flags) {
    // O_NOCTTY keeps a node that is a terminal from becoming the controlling terminal of a session
    // leader. O_CLOEXEC keeps the descriptor out of exec'd children.
    return TEMP_FAILURE_RETRY(open(cv::devicePath(path).c_str(), flags | O_NOCTTY | O_CLOEXEC));
}

void traceFailure(const char* function, const char* what, const char* path) {
    RILTrace(RIL_TRACE_ERROR, "%s: can't %s %s (%s)", function, what, path, strerror(errno));
}

// Reads up to `size - 1` bytes into the cleared buffer; false (traced) on failure.
bool readNode(const char* function, const char* path, char* buffer, size_t size) {
    memset(buffer, 0, size);
    const android::base::unique_fd fd(openNode(path, O_RDONLY));
    if (!fd.ok()) {
        traceFailure(function, "open", path);
        return false;
    }
    // Reading `size - 1` bytes keeps the last byte of the cleared buffer zero, so the text is
    // always terminated. After a short read the rest of the buffer also stays zero.
    if (TEMP_FAILURE_RETRY(read(fd.get(), buffer, size - 1)) < 0) {
        traceFailure(function, "read", path);
        buffer[0] = '\0';
        return false;
    }
    return true;
}

} // namespace

void write_sysfs(const char* path, const char* value) {
    const android::base::unique_fd fd(openNode(path, O_WRONLY));
    if (!fd.ok()) {
        traceFailure("write_sysfs", "open", path);
        return;
    }
    const ssize_t written = TEMP_FAILURE_RETRY(write(fd.get(), value, 1));
    if (written != 1) {
        // A write of 0 bytes leaves errno unset, so EIO gives the trace a reason to show.
        if (written >= 0) errno = EIO;
        traceFailure("write_sysfs", "write", path);
    }
}

int read_sysfs(const char* path) {
    char text[kNodeTextSize];
    if (!readNode("read_sysfs", path, text, sizeof(text))) return 0;
    return nodeNumber(text);
}

void read_text_sysfs(const char* path, char* buffer, size_t maxBytes) {
    // Passing `maxBytes + 1` makes readNode read at most `maxBytes` and keep the extra byte for
    // the terminator.
    readNode("read_text_sysfs", path, buffer, maxBytes + 1);
}

int nodeNumber(const char* text) {
    char* end = nullptr;
    const long value = strtol(text, &end, 10); // saturates at the long range
    // When strtol finds no digits it leaves `end` at `text`: "abc", "" and "x1" all give 0.
    if (end == text) return 0;
    // Clamped to the int range: "99999999999" gives INT_MAX.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void levelPoll(const LevelPoll& poll) {
    int value = read_sysfs(poll.path);
    unsigned sleeps = 0;
    // The first read comes before any sleep, so a node already at the level costs 0 ms. With
    // maxSleeps 30 there are at most 31 reads and 30 sleeps.
    while (!poll.awaited(value) && sleeps < poll.maxSleeps) {
        msleep(kPollIntervalMs);
        ++sleeps;
        value = read_sysfs(poll.path);
    }
    // Checking the value again, rather than the count, lets a level seen on the last read succeed:
    // 30 sleeps then traces "300 ms", not the failure.
    if (poll.awaited(value)) {
        RILTrace(RIL_TRACE_INFO, poll.success, static_cast<int>(sleeps * kPollIntervalMs));
    } else {
        RILTrace(RIL_TRACE_INFO, poll.failure, static_cast<int>(poll.maxSleeps * kPollIntervalMs));
    }
}

} // namespace rha
