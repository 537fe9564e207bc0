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

// The watched file (used as given) and how it tells of a change, decided at every open: a
// regular file (a sysfs attribute) by its change notification (POLLPRI | POLLERR), a FIFO or a
// device that waits for input by input. A directory, or a device whose input is at its end at
// once or never ends (/dev/null, /dev/zero), cannot tell of a change and is not watched.
class WatchedFile {
  public:
    enum class Wake { kChange, kNothing, kLost };

    // Nothing when the path does not open or cannot be watched.
    static std::optional<WatchedFile> open(const char* path);

    // Waits up to `timeoutMs` (-1: for ever) for one change and takes it in: a regular file is
    // read again from its start, other input is drained (a bounded amount), so one change
    // wakes one round. A wake-up that brings no input (a FIFO whose writers left, a device at
    // its end) is no change: the path is opened again (kLost when that fails or the file it
    // now names cannot be watched).
    Wake wait(int timeoutMs);

  private:
    enum class Kind { kNotification, kInput };

    explicit WatchedFile(const char* path) : mPath(path) {}
    // Opens mPath and decides its kind; false when it cannot be watched.
    bool reopen();

    std::string mPath;            // set in open(), never changes
    android::base::unique_fd mFd; // set by reopen()
    Kind mKind = Kind::kInput;    // set by reopen()
    bool mPendingChange = false;  // input taken in while reopen() decided the kind
};

// Waits on `path` and resets after each change. Answers 1 when the path cannot be watched (or
// not again, once reopened); else never returns.
int watchAndReset(const char* path);

// The whole program: one argument, the watched path; 1 without it.
int runUsbResetter(int argc, const char* const* argv);

} // namespace tools
