/*
 * Routes device opens, ioctls, polls, mounts and unmounts either to registered FakeDevice objects
 * or to the real system calls, with every device path placed under the device root. Fakes are
 * registered by rooted path. A descriptor is matched to its fake first by the file identity
 * recorded when the fake returned its own descriptor, and otherwise by comparing the descriptor's
 * /proc link with each registered node's canonical path. Polling a faked descriptor waits on the
 * fake's event descriptor and reports the events the fake posted with notify. Mounts made through
 * a fake are remembered by canonical mount point, so the matching unmount reaches the same fake.
 * One mutex guards all the tables and pending events, and calls into a fake are made without
 * holding it.
 */
#include "cv/device_io.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cv/device_root.h"
#include "cv/export.h"
#include "cv/fake_device.h"

namespace cv {

namespace {

std::mutex gMutex;
std::map<std::string, std::shared_ptr<FakeDevice>> gFakes;  // guarded by gMutex; rooted paths
std::map<std::string, std::shared_ptr<FakeDevice>> gMounts; // guarded by gMutex; by mount point
// Descriptors fakes handed out, by the identity of the open file (a closed descriptor's number
// may be reused; its file's identity is not, while the fake holds the other end).
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FakeDevice>> gServed; // guarded by gMutex

// Device and inode name the open file itself rather than the descriptor number.
bool identity(int fd, std::pair<dev_t, ino_t>* id) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    *id = {st.st_dev, st.st_ino};
    return true;
}

// A path that cannot be resolved is compared as given.
std::string canonical(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : path;
}

// `path` as umount2() with UMOUNT_NOFOLLOW looks it up: its last component is not followed.
std::string canonicalNoFollow(const std::string& path) {
    // "/mnt/link" becomes canonical("/mnt/") + "/link"; with the parent "/" no second slash is
    // added, so "/x" stays "/x".
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Anything but a plain last component is resolved in full.
    if (base.empty() || base == "." || base == "..") return canonical(path);
    const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    return canonical(parent) + (parent == "/" ? "" : "/") + base;
}

std::shared_ptr<FakeDevice> fakeForLocked(int fd) {
    // With no fakes registered, no lookup is done.
    if (gFakes.empty() || fd < 0) return nullptr;
    std::pair<dev_t, ino_t> id;
    if (!gServed.empty() && identity(fd, &id)) {
        const auto served = gServed.find(id);
        // A recorded descriptor whose fake has gone yields null, without falling through to path
        // matching.
        if (served != gServed.end()) return served->second.lock();
    }
    char link[PATH_MAX];
    // Fallback for descriptors opened on the node itself; readlink does not terminate the buffer,
    // so its returned length bounds the string.
    const ssize_t len =
            readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof(link) - 1);
    if (len <= 0) return nullptr;
    const std::string target(link, static_cast<size_t>(len));
    for (const auto& [path, fake] : gFakes) {
        // Resolves each registered path with realpath on every lookup while the lock is held.
        if (canonical(path) == target) return fake;
    }
    return nullptr;
}

std::shared_ptr<FakeDevice> fakeForPathLocked(const char* path) {
    if (gFakes.empty()) return nullptr;
    const std::string target = canonical(path);
    for (const auto& [node, fake] : gFakes) {
        if (canonical(node) == target) return fake;
    }
    return nullptr;
}

} // namespace

// Nonblocking counter that notify increments and pollWithFakes drains.
FakeDevice::FakeDevice() : mEventFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

FakeDevice::~FakeDevice() {
    close(mEventFd);
}

int FakeDevice::ioctl(unsigned long, void*) {
    // The default handlers fail as a non-device would: ENOTTY for ioctl, ENOTBLK for mount, EINVAL
    // for unmount; the default open uses the real node.
    errno = ENOTTY;
    return -1;
}

int FakeDevice::open(int) {
    return kOpenNode;
}

int FakeDevice::mount(const char*, const char*, unsigned long, const void*) {
    errno = ENOTBLK;
    return -1;
}

int FakeDevice::umount(const char*, int) {
    errno = EINVAL;
    return -1;
}

void FakeDevice::notify(short events) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // Events collect under gMutex until a poll takes them; the eventfd write then wakes a
        // waiting poll, and a failed write aborts the process.
        mPendingEvents |= events;
    }
    const uint64_t one = 1;
    if (write(mEventFd, &one, sizeof(one)) != sizeof(one)) abort();
}

void registerFakeDevice(const char* devicePath, std::shared_ptr<FakeDevice> fake) {
    std::lock_guard<std::mutex> lock(gMutex);
    // Keyed by rooted path, so registering the same path again replaces the fake.
    gFakes[cv::devicePath(devicePath)] = std::move(fake);
}

void unregisterFakeDevice(const char* devicePath) {
    std::lock_guard<std::mutex> lock(gMutex);
    const auto found = gFakes.find(cv::devicePath(devicePath));
    if (found == gFakes.end()) return;
    // Drops the identity records that point at this fake before the fake leaves gFakes.
    for (auto it = gServed.begin(); it != gServed.end();) {
        it = it->second.lock() == found->second ? gServed.erase(it) : std::next(it);
    }
    gFakes.erase(found);
}

int openDevice(const char* devicePath, int flags) {
    const std::string rooted = cv::devicePath(devicePath);
    std::shared_ptr<FakeDevice> fake;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        const auto found = gFakes.find(rooted);
        if (found != gFakes.end()) fake = found->second;
    }
    // No fake, or a fake that answers kOpenNode, means the rooted node is opened for real.
    if (!fake) return ::open(rooted.c_str(), flags);
    const int fd = fake->open(flags);
    if (fd == FakeDevice::kOpenNode) return ::open(rooted.c_str(), flags);
    std::pair<dev_t, ino_t> id;
    // Records only descriptors the fake itself created; a negative result is returned unchanged.
    if (fd >= 0 && identity(fd, &id)) {
        std::lock_guard<std::mutex> lock(gMutex);
        gServed[id] = fake;
    }
    return fd;
}

// Faked descriptors wait on their fake's event descriptor instead of the node.
int pollWithFakes(pollfd* fds, nfds_t nfds, int timeoutMs) {
    // A copy, so the caller's array keeps its own descriptors and requested events.
    std::vector<pollfd> waits(fds, fds + nfds);
    std::vector<std::shared_ptr<FakeDevice>> fakes(nfds);
    bool anyFake = false;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        for (nfds_t i = 0; i < nfds; ++i) {
            fakes[i] = fakeForLocked(fds[i].fd);
            if (fakes[i]) {
                // A fake's readiness is known only through notify, so the wait is for POLLIN on
                // its eventfd whatever events the caller asked for.
                waits[i] = {fakes[i]->mEventFd, POLLIN, 0};
                anyFake = true;
            }
        }
    }
    if (!anyFake) return poll(fds, nfds, timeoutMs);

    const int result = poll(waits.data(), nfds, timeoutMs);
    // Timeouts and errors pass through unchanged.
    if (result <= 0) return result;
    int ready = 0;
    for (nfds_t i = 0; i < nfds; ++i) {
        fds[i].revents = waits[i].revents;
        if (fakes[i]) {
            // The fake's entry reports its pending events whatever its events mask, or 0 if none
            // are pending; reading the counter drains it, so the next poll blocks until another
            // notify.
            fds[i].revents = 0;
            uint64_t count;
            if ((waits[i].revents & POLLIN) && read(waits[i].fd, &count, sizeof(count)) > 0) {
                std::lock_guard<std::mutex> lock(gMutex);
                fds[i].revents = fakes[i]->mPendingEvents;
                fakes[i]->mPendingEvents = 0;
            }
        }
        if (fds[i].revents != 0) ++ready;
    }
    // Counts only entries with events, so it can be 0 even though poll woke, when a fake had
    // nothing pending.
    return ready;
}

} // namespace cv

extern "C" CV_EXPORT int cv_open_device(const char* device_path, int flags) {
    return cv::openDevice(device_path, flags);
}

extern "C" CV_EXPORT int cv_ioctl(int fd, unsigned long request, void* arg) {
    std::shared_ptr<cv::FakeDevice> fake;
    {
        std::lock_guard<std::mutex> lock(cv::gMutex);
        fake = cv::fakeForLocked(fd);
    }
    // Descriptors that map to no fake go to the real ioctl.
    return fake ? fake->ioctl(request, arg) : ioctl(fd, request, arg);
}

extern "C" CV_EXPORT int cv_poll(struct pollfd* fds, nfds_t nfds, int timeout_ms) {
    return cv::pollWithFakes(fds, nfds, timeout_ms);
}

extern "C" CV_EXPORT int cv_mount(const char* source, const char* target, const char* fstype,
                                  unsigned long flags, const void* data) {
    std::shared_ptr<cv::FakeDevice> fake;
    {
        std::lock_guard<std::mutex> lock(cv::gMutex);
        // The mount source is matched as a path against the registered fakes.
        fake = cv::fakeForPathLocked(source);
    }
    if (!fake) return mount(source, target, fstype, flags, data);
    const int result = fake->mount(target, fstype, flags, data);
    if (result == 0) {
        std::lock_guard<std::mutex> lock(cv::gMutex);
        // Recorded only on success, keyed by canonical target, so an unmount through any
        // equivalent path finds the fake.
        cv::gMounts[cv::canonical(target)] = fake;
    }
    return result;
}

extern "C" CV_EXPORT int cv_umount(const char* target, int flags) {
    std::shared_ptr<cv::FakeDevice> fake;
    // Resolves the target the way umount2 will, so a UMOUNT_NOFOLLOW unmount of a symlink is
    // looked up by the link's own path.
    const std::string point =
            (flags & UMOUNT_NOFOLLOW) ? cv::canonicalNoFollow(target) : cv::canonical(target);
    {
        std::lock_guard<std::mutex> lock(cv::gMutex);
        const auto it = cv::gMounts.find(point);
        if (it != cv::gMounts.end()) fake = it->second;
    }
    if (!fake) return umount2(target, flags);
    const int result = fake->umount(target, flags);
    if (result == 0) {
        std::lock_guard<std::mutex> lock(cv::gMutex);
        cv::gMounts.erase(point);
    }
    return result;
}
