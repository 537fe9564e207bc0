// Generic-netlink connection of the Wi-Fi client. On the unit cv_genl_connect is
// genl_connect; a test registers a fake peer (cv/fake_netlink.h) that answers instead of the
// kernel. With $CV_DEVICE_ROOT set and no fake registered the connect fails, so no test can
// reach the host's kernel families.
#pragma once

struct nl_sock;

#ifdef __cplusplus
extern "C" {
#endif

// Connects `sk` to the generic-netlink family of the kernel (or to the registered fake peer).
// Returns 0 or a negative libnl error.
int cv_genl_connect(struct nl_sock* sk);

#ifdef __cplusplus
}
#endif
