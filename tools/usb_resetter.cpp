#include "usb_resetter.h"

#include <dirent.h>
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

android::base::unique_fd openWatched(const char* path) {
    return android::base::unique_fd(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

// Reads what is pending, so that one write wakes one round.
void drainInput(int fd) {
    char buf[256];
    while (read(fd, buf, sizeof(buf)) > 0) {
    }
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
        android::base::unique_fd fd(cv_open_device(node, O_WRONLY | O_CLOEXEC));
        if (fd.ok()) cv_ioctl(fd.get(), USBDEVFS_RESET, nullptr);
        return;
    }
}

std::optional<WatchedFile> WatchedFile::open(const char* path) {
    android::base::unique_fd fd = openWatched(path);
    struct stat st;
    if (!fd.ok() || fstat(fd.get(), &st) != 0) return std::nullopt;
    const bool regular = S_ISREG(st.st_mode);
    // Read once, so that only a change after the start wakes it.
    if (regular) rereadAttribute(fd.get());
    return WatchedFile(path, std::move(fd), regular);
}

WatchedFile::Wake WatchedFile::wait(int timeoutMs) {
    // A regular file is always readable: only its change notification counts.
    pollfd watched = {mFd.get(), static_cast<short>(mRegular ? POLLPRI : POLLIN), 0};
    if (cv_poll(&watched, 1, timeoutMs) <= 0) return Wake::kNothing;
    if (mRegular) {
        if ((watched.revents & (POLLPRI | POLLERR)) == 0) return Wake::kNothing;
        rereadAttribute(mFd.get());
        return Wake::kChange;
    }
    if (watched.revents & POLLIN) {
        drainInput(mFd.get());
        return Wake::kChange;
    }
    if (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // A FIFO whose writer left reports a hang-up until reopened.
        mFd = openWatched(mPath.c_str());
        if (!mFd.ok()) return Wake::kLost;
    }
    return Wake::kNothing;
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
