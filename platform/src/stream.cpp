/*
 * Opens a path as a stdio stream. streamMode turns open(2) flags into an fdopen mode, and
 * cv_open_stream refuses O_CREAT and unmappable flags with EINVAL before opening anything.
 */
#include "cv/stream.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "cv/export.h"

namespace {

// For example O_RDWR | O_APPEND gives "a+"; read-only with O_APPEND has no mode.
const char* streamMode(int flags) {
    const bool append = (flags & O_APPEND) != 0;
    switch (flags & O_ACCMODE) {
        case O_RDONLY:
            return append ? nullptr : "r";
        case O_WRONLY:
            return append ? "a" : "w";
        case O_RDWR:
            return append ? "a+" : "r+";
        default:
            return nullptr;
    }
}

} // namespace

extern "C" CV_EXPORT FILE* cv_open_stream(const char* path, int flags) {
    const char* mode = streamMode(flags);
    if (mode == nullptr || (flags & O_CREAT) != 0) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = open(path, flags | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) {
        // Kept so that close cannot overwrite fdopen's error.
        const int saved = errno;
        close(fd);
        errno = saved;
    }
    return stream;
}
