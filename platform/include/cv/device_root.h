// Fixed device paths (sysfs nodes, /dev, /proc, /data, /cache, /system) are opened through
// cv_device_path, which puts $CV_DEVICE_ROOT in front of them. The variable is read once per
// process; unset or empty means the real path. Paths handed in by callers are used as given.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes the rooted form of `path` into `out`. Returns 0, or -ENAMETOOLONG (out untouched
// beyond a terminating zero) when it does not fit in `out_size` bytes.
int cv_device_path(const char* path, char* out, size_t out_size);

#ifdef __cplusplus
}

#include <string>

namespace cv {
std::string devicePath(const char* path);
} // namespace cv
#endif
