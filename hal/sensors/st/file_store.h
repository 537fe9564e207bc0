// File access of the sensor libraries: whole-file reads and writes that never follow a link at
// the final path and never leave a half-written file behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace stsensors {

// Reads up to `maxBytes` of `path` into `out`. 0, or a negative errno (-EFBIG when the file
// holds more than `maxBytes`).
int readFile(const std::string& path, size_t maxBytes, std::string* out);

// Replaces `path` by a file holding exactly `size` bytes: written to a temporary file beside
// it, synced, then renamed over it. 0 or a negative errno; on failure `path` is untouched.
int writeFileAtomic(const std::string& path, const void* data, size_t size);

// Creates the directory with exactly `mode` when it is missing. 0 when it exists afterwards,
// else a negative errno.
int makeDir(const std::string& path, mode_t mode);

} // namespace stsensors
