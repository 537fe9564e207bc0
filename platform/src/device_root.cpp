/*
 * Puts device paths under the directory named by CV_DEVICE_ROOT, which is read once and stripped
 * of trailing slashes; with the variable unset or empty, paths are unchanged. cv_device_path
 * writes the result into a caller's buffer, and cv::devicePath returns it as a std::string.
 */
#include "cv/device_root.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include "cv/export.h"

namespace {

// Never destroyed: threads of the process may still open device paths while it exits.
const std::string& deviceRoot() {
    static const std::string* root = [] {
        const char* env = getenv("CV_DEVICE_ROOT");
        auto* dir = new std::string(env ? env : "");
        while (!dir->empty() && dir->back() == '/')
            dir->pop_back();
        return dir;
    }();
    return *root;
}

} // namespace

// The path is appended as given: root "/r" and "/dev/x" give "/r/dev/x", which needs out_size of
// at least 9; when it doesn't fit, -ENAMETOOLONG is returned and a non-empty buffer is left empty.
extern "C" CV_EXPORT int cv_device_path(const char* path, char* out, size_t out_size) {
    const std::string& root = deviceRoot();
    const size_t length = root.size() + strlen(path);
    if (out_size == 0) return -ENAMETOOLONG;
    if (length >= out_size) {
        out[0] = '\0';
        return -ENAMETOOLONG;
    }
    memcpy(out, root.data(), root.size());
    strcpy(out + root.size(), path);
    return 0;
}

namespace cv {

CV_EXPORT std::string devicePath(const char* path) {
    return deviceRoot() + path;
}

} // namespace cv
