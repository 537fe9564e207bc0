#include "usb_resetter.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <android-base/unique_fd.h>

#include "cv/device_io.h"
#include "cv/device_root.h"

static_assert(USBDEVFS_RESET == 0x5514, "usbdevfs reset request");

namespace tools {

namespace {

constexpr char kBusDir[] = "/dev/bus/usb/002";

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// At most this much input is taken in per wake-up: a pipe's default capacity.
constexpr size_t kDrainLimit = 64 * 1024;

struct Drained {
    enum class End { kEmpty, kEndOfInput, kLimit };
    bool gotBytes = false;
    End end = End::kEmpty;
};

// Reads what is pending, so that one write wakes one round; a read error counts as the end of
// the input.
Drained drainInput(int fd) {
    Drained drained;
    char buf[4096];
    for (size_t total = 0; total < kDrainLimit;) {
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n > 0) {
            drained.gotBytes = true;
            total += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            drained.end =
                    n < 0 && errno == EAGAIN ? Drained::End::kEmpty : Drained::End::kEndOfInput;
            return drained;
        }
    }
    drained.end = Drained::End::kLimit;
    return drained;
}

// A sysfs attribute reports its next change only once read again from its start.
void rereadAttribute(int fd) {
    char buf[4096];
    (void)TEMP_FAILURE_RETRY(pread(fd, buf, sizeof(buf), 0));
}

} // namespace

void resetFirstUsbDevice() {
    std::unique_ptr<DIR, DirCloser> dir(opendir(cv::devicePath(kBusDir).c_str()));
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir.get())) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || strcmp(name, "001") == 0) {
            continue;
        }
        char node[64];
        const int len = snprintf(node, sizeof(node), "%s/%s", kBusDir, name);
        if (len < 0 || static_cast<size_t>(len) >= sizeof(node)) return;
        android::base::unique_fd fd(cv_open_device(node, O_WRONLY | O_NOCTTY | O_CLOEXEC));
        if (fd.ok()) cv_ioctl(fd.get(), USBDEVFS_RESET, nullptr);
        return;
    }
}

std::optional<WatchedFile> WatchedFile::open(const char* path) {
    WatchedFile watched(path);
    if (!watched.reopen()) return std::nullopt;
    return watched;
}

bool WatchedFile::reopen() {
    mPendingChange = false;
    // A terminal must not become the controlling terminal of a service started as a session
    // leader: its ^C and hang-up would end the program by signal.
    mFd.reset(::open(mPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!mFd.ok() || fstat(mFd.get(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) {
        // Read once, so that only a change after the start wakes it.
        rereadAttribute(mFd.get());
        mKind = Kind::kNotification;
        return true;
    }
    mKind = Kind::kInput;
    // A FIFO without writers reads as ended: that only says that nobody writes yet.
    if (S_ISFIFO(st.st_mode)) return true;
    // Any other file waits for input unless it is readable at once without bringing any:
    // nothing left to read (/dev/null), no end (/dev/zero), a hang-up or a read error (a
    // directory).
    pollfd input = {mFd.get(), POLLIN, 0};
    if (cv_poll(&input, 1, 0) <= 0) return true;
    if ((input.revents & POLLIN) == 0) return false;
    const Drained drained = drainInput(mFd.get());
    if (drained.end != Drained::End::kEmpty) return false;
    mPendingChange = drained.gotBytes;
    return true;
}

WatchedFile::Wake WatchedFile::wait(int timeoutMs) {
    if (mPendingChange) {
        mPendingChange = false;
        return Wake::kChange;
    }
    // A regular file is always readable: only its change notification counts.
    const bool notification = mKind == Kind::kNotification;
    pollfd watched = {mFd.get(), static_cast<short>(notification ? POLLPRI : POLLIN), 0};
    if (cv_poll(&watched, 1, timeoutMs) <= 0) return Wake::kNothing;
    if (notification) {
        if ((watched.revents & (POLLPRI | POLLERR)) == 0) return Wake::kNothing;
        rereadAttribute(mFd.get());
        return Wake::kChange;
    }
    if ((watched.revents & POLLIN) && drainInput(mFd.get()).gotBytes) return Wake::kChange;
    // No input: a FIFO whose writers left reports a hang-up until reopened, and the path may
    // name another file by now.
    return reopen() ? Wake::kNothing : Wake::kLost;
}

int watchAndReset(const char* path) {
    std::optional<WatchedFile> watched = WatchedFile::open(path);
    if (!watched) return 1;
    for (;;) {
        switch (watched->wait(-1)) {
            case WatchedFile::Wake::kChange:
                resetFirstUsbDevice();
                break;
            case WatchedFile::Wake::kLost:
                return 1;
            case WatchedFile::Wake::kNothing:
                break;
        }
    }
}

int runUsbResetter(int argc, const char* const* argv) {
    if (argc < 2) return 1;
    return watchAndReset(argv[1]);
}

} // namespace tools
