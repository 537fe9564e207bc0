// Device calls a host cannot serve (i2c-dev, spidev, usbdevfs and evdev ioctls, the alarm
// device, sysfs change notification, mounting a partition). On the unit they are the plain system
// calls; a test can route a node to a fake device (see cv/fake_device.h).
#pragma once

#include <poll.h>

#ifdef __cplusplus
extern "C" {
#endif

// Opens the device node `device_path` (a fixed device path, rooted like every other) with
// open(2) `flags` (an existing node: no O_CREAT). A fake registered for the node may serve the open
// with a descriptor of its own. Answers the descriptor, or -1 with errno set.
int cv_open_device(const char* device_path, int flags);

// ioctl() on a descriptor of a device node (also one a fake handed out).
int cv_ioctl(int fd, unsigned long request, void* arg);

// poll(); descriptors of faked nodes report what their fake signals (for a sysfs attribute,
// POLLPRI | POLLERR after a change).
int cv_poll(struct pollfd* fds, nfds_t nfds, int timeout_ms);

// mount(2) of the block device node `source` on the directory `target`.
int cv_mount(const char* source, const char* target, const char* fstype, unsigned long flags,
             const void* data);
// umount2(2) of `target`; a target that a fake mounted goes back to that fake (with
// UMOUNT_NOFOLLOW, only when `target` itself, not a link to it, is the mount point).
int cv_umount(const char* target, int flags);

#ifdef __cplusplus
}
#endif
