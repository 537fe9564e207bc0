// Device calls a host cannot serve (i2c-dev, spidev, usbdevfs and evdev ioctls, the alarm
// device, sysfs change notification). On the unit they are the plain system calls; a test can
// route a node to a fake device (see cv/fake_device.h).
#pragma once

#include <poll.h>

#ifdef __cplusplus
extern "C" {
#endif

// ioctl() on a descriptor of a device node.
int cv_ioctl(int fd, unsigned long request, void* arg);

// poll(); descriptors of faked nodes report what their fake signals (for a sysfs attribute,
// POLLPRI | POLLERR after a change).
int cv_poll(struct pollfd* fds, nfds_t nfds, int timeout_ms);

#ifdef __cplusplus
}
#endif
