/*
 * Opens a caller-named input file for reading and hands back its descriptor only when fstat shows
 * a regular file; on any other outcome the answer is -1.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <android-base/unique_fd.h>

namespace qz2_input {

int openRegularFile(const char* path) {
    if (path == nullptr) return -1;
    android::base::unique_fd fd(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.ok() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return fd.release(); // the caller owns it from here
}

} // namespace qz2_input
