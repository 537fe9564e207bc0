// usbresetter: resets the first device of USB bus 002 once for each change of a watched file.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include <android-base/unique_fd.h>

namespace tools {

// Resets the first entry of the bus directory other than the root hub 001; a directory that
// does not list, or a node that does not open, resets nothing.
void resetFirstUsbDevice();

// The watched file (used as given) and how it tells of a change: a regular file (a sysfs
// attribute) by its change notification (POLLPRI | POLLERR), any other file (a FIFO, a
// character device) by input.
class WatchedFile {
  public:
    enum class Wake { kChange, kNothing, kLost };

    // Nothing when the path does not open.
    static std::optional<WatchedFile> open(const char* path);

    // Waits up to `timeoutMs` (-1: for ever) for one change and takes it in: a regular file is
    // read again from its start, other input is drained, so one change wakes one round. A FIFO
    // whose writers left is reopened (kLost when that fails).
    Wake wait(int timeoutMs);

  private:
    WatchedFile(const char* path, android::base::unique_fd fd, bool regular)
        : mPath(path), mFd(std::move(fd)), mRegular(regular) {}

    std::string mPath;            // set in open(), never changes
    android::base::unique_fd mFd; // reopened after a hang-up
    bool mRegular;                // set in open(), never changes
};

// Waits on `path` and resets after each change. Answers 1 when the path does not open (or
// cannot be reopened); else never returns.
int watchAndReset(const char* path);

// The whole program: one argument, the watched path; 1 without it.
int runUsbResetter(int argc, const char* const* argv);

} // namespace tools
