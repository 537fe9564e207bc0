#include "usb_resetter.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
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

// Reads what is pending, so that one event wakes one round.
void discardInput(int fd) {
    char buf[256];
    while (read(fd, buf, sizeof(buf)) > 0) {
    }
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

int watchAndReset(const char* path) {
    android::base::unique_fd fd = openWatched(path);
    if (!fd.ok()) return 1;
    for (;;) {
        pollfd watched = {fd.get(), POLLIN, 0};
        if (poll(&watched, 1, -1) <= 0) continue;
        if (watched.revents & POLLIN) {
            discardInput(fd.get());
            resetFirstUsbDevice();
        } else if (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // A FIFO whose writer left reports a hang-up until reopened.
            fd = openWatched(path);
            if (!fd.ok()) return 1;
        }
    }
}

int runUsbResetter(int argc, const char* const* argv) {
    if (argc < 2) return 1;
    return watchAndReset(argv[1]);
}

} // namespace tools
