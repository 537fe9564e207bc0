// Files the caller names as update input (the application update file, the JEDEC file).
#pragma once

namespace qz2_input {

// Opens `path` read-only, non-blocking and close-on-exec; a descriptor only for a regular file,
// else -1 (a FIFO or a device could block the update, or never end).
int openRegularFile(const char* path);

} // namespace qz2_input
