/*
 * Whole-file helpers built on POSIX calls. readFile grows a string in 256-byte reads up to a cap.
 * writeFileAtomic writes a sibling ".tmp" file, syncs it and renames it over the target. makeDir
 * creates a directory with an exact mode. Each call reports failure as a negative errno and
 * retries calls interrupted by a signal.
 */
#include "file_store.h"

#include <android-base/unique_fd.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stsensors {

namespace {

constexpr mode_t kFileMode = 0644;

// Examples: "a/b" gives "a", "/x" gives "/", and a bare "x" gives ".".
std::string parentDir(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The loop is needed because write may take only part of the buffer. A zero return is turned into
// -EIO so the loop cannot spin forever.
int writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = TEMP_FAILURE_RETRY(write(fd, data, size));
        if (n < 0) return -errno;
        if (n == 0) return -EIO;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

} // namespace

int readFile(const std::string& path, size_t maxBytes, std::string* out) {
    android::base::unique_fd fd(
            TEMP_FAILURE_RETRY(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC)));
    if (fd < 0) return -errno;
    out->clear();
    char buf[256];
    for (;;) {
        const ssize_t n = TEMP_FAILURE_RETRY(read(fd, buf, sizeof(buf)));
        if (n < 0) return -errno;
        if (n == 0) return 0;
        // The check comes before append, so out never grows past maxBytes. On -EFBIG, out keeps
        // the part read so far.
        if (out->size() + static_cast<size_t>(n) > maxBytes) return -EFBIG;
        out->append(buf, static_cast<size_t>(n));
    }
}

int writeFileAtomic(const std::string& path, const void* data, size_t size) {
    const std::string tmp = path + ".tmp";
    // Removes a temporary file left by an earlier failed write, so the O_EXCL create below can
    // succeed.
    unlink(tmp.c_str());
    int result;
    {
        android::base::unique_fd fd(TEMP_FAILURE_RETRY(open(
                tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode)));
        if (fd < 0) return -errno;
        result = writeAll(fd, static_cast<const char*>(data), size);
        // The data is synced before the rename, so the final name never points at contents that
        // are not yet on disk.
        if (result == 0 && fsync(fd) != 0) result = -errno;
    }
    if (result == 0 && rename(tmp.c_str(), path.c_str()) != 0) result = -errno;
    if (result != 0) {
        unlink(tmp.c_str());
        return result;
    }
    // Make the rename itself durable.
    android::base::unique_fd dir(
            TEMP_FAILURE_RETRY(open(parentDir(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    // A directory that cannot be opened or synced is ignored, since the new file is already in
    // place and 0 is still answered.
    if (dir >= 0) fsync(dir);
    return 0;
}

int makeDir(const std::string& path, mode_t mode) {
    if (mkdir(path.c_str(), mode) == 0) {
        // mkdir applies the umask; the directory must carry exactly `mode`.
        return chmod(path.c_str(), mode) == 0 ? 0 : -errno;
    }
    // On EEXIST, the existing entry is accepted only if lstat shows a directory. A symlink to a
    // directory gives -ENOTDIR.
    if (errno != EEXIST) return -errno;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return -errno;
    return S_ISDIR(st.st_mode) ? 0 : -ENOTDIR;
}

} // namespace stsensors
