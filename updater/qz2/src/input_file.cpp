#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz2_input {

int openRegularFile(const char* path) {
    if (path == nullptr) return -1;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace qz2_input
