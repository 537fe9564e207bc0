#include "cutils/properties.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <android-base/unique_fd.h>

#include "cv/device_root.h"
#include "cv/export.h"

namespace {

constexpr char kStoreDir[] = "/data/property";

// A name is one file in the store: no separators, no leading dot (kept for temporary files),
// Android's length limit.
bool validKey(const char* key) {
    const size_t len = strlen(key);
    return len > 0 && len < PROPERTY_KEY_MAX && key[0] != '.' && strchr(key, '/') == nullptr;
}

std::string propertyFile(const char* key) {
    return cv::devicePath(kStoreDir) + "/" + key;
}

int makeDirs(const std::string& dir) {
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        const std::string part = dir.substr(0, pos);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return -errno;
    }
    return 0;
}

} // namespace

extern "C" CV_EXPORT int property_get(const char* key, char* value, const char* default_value) {
    ssize_t len = -1;
    if (validKey(key)) {
        android::base::unique_fd fd(
                open(propertyFile(key).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
        if (fd.ok()) len = read(fd.get(), value, PROPERTY_VALUE_MAX - 1);
    }
    if (len > 0) {
        value[len] = '\0';
        return static_cast<int>(len);
    }
    if (default_value == nullptr) {
        value[0] = '\0';
        return 0;
    }
    snprintf(value, PROPERTY_VALUE_MAX, "%s", default_value);
    return static_cast<int>(strlen(value));
}

extern "C" CV_EXPORT int property_set(const char* key, const char* value) {
    if (!validKey(key) || strlen(value) >= PROPERTY_VALUE_MAX) return -1;
    const std::string dir = cv::devicePath(kStoreDir);
    if (makeDirs(dir) != 0) return -1;
    // Written whole into a temporary file of this call's own and renamed into place, so a
    // reader never sees half a value, also while other threads or processes set it.
    const std::string file = dir + "/" + key;
    std::string tmp = dir + "/." + key + ".XXXXXX";
    android::base::unique_fd fd(mkostemp(tmp.data(), O_CLOEXEC));
    if (!fd.ok()) return -1;
    const size_t len = strlen(value);
    if (fchmod(fd.get(), 0644) != 0 || write(fd.get(), value, len) != static_cast<ssize_t>(len)) {
        unlink(tmp.c_str());
        return -1;
    }
    fd.reset();
    if (rename(tmp.c_str(), file.c_str()) != 0) {
        unlink(tmp.c_str());
        return -1;
    }
    return 0;
}
