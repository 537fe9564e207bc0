// Test hook of the device calls in cv/device_io.h: a fake registered for a device path
// answers the ioctls and change notifications of every descriptor open on that node (the
// node itself is a plain file, FIFO or directory in the test's device root).
#pragma once

#include <poll.h>

#include <memory>
#include <string>
#include "cv/export.h"

namespace cv {

class CV_EXPORT FakeDevice {
  public:
    FakeDevice();
    virtual ~FakeDevice();
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    // Answers an ioctl as the driver would: a result >= 0, or -1 with errno set.
    virtual int ioctl(unsigned long request, void* arg);
    // Answer a mount of the node on `target` (the rooted directory) and its unmount as the
    // kernel would: 0, or -1 with errno set. By default the node is no block device (ENOTBLK).
    virtual int mount(const char* target, const char* fstype, unsigned long flags,
                      const void* data);
    virtual int umount(const char* target, int flags);

    // What open() answers for kOpenNode: the node file itself is opened.
    static constexpr int kOpenNode = -2;
    // Serves a cv_open_device() of the node: a descriptor of the fake's own (its ioctls come
    // back to this fake), -1 with errno set, or kOpenNode (the default).
    virtual int open(int flags);

    // Signals one change of the node: the next poll on it reports `events`.
    void notify(short events = POLLPRI | POLLERR);

  private:
    friend int pollWithFakes(pollfd* fds, nfds_t nfds, int timeoutMs);
    int mEventFd;             // set in ctor, never changes
    short mPendingEvents = 0; // guarded by the registry's mutex
};

// Routes `devicePath` (e.g. "/dev/spidev2.0", rooted like every fixed path) to `fake` until
// unregistered. A node has at most one fake.
CV_EXPORT void registerFakeDevice(const char* devicePath, std::shared_ptr<FakeDevice> fake);
CV_EXPORT void unregisterFakeDevice(const char* devicePath);

} // namespace cv
