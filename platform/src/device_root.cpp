#include "cv/device_root.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>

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

extern "C" __attribute__((visibility("default"))) int cv_device_path(const char* path, char* out,
                                                                     size_t out_size) {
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

__attribute__((visibility("default"))) std::string devicePath(const char* path) {
    return deviceRoot() + path;
}

} // namespace cv
