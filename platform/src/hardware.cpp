// hw_get_module: finds <id>.<variant>.so in the module directories of the device tree, loads it
// and checks its record.
#define LOG_TAG "HAL"

#include "hardware/hardware.h"

#include <dlfcn.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include <log/log.h>

#include "cutils/properties.h"
#include "cv/device_root.h"
#include "cv/export.h"

namespace {

// Searched in this order for each variant.
const char* const kModuleDirs[] = {"/system/lib/hw", "/vendor/lib/hw"};

// Properties naming the variant, most specific first; "default" comes last.
const char* const kVariantKeys[] = {"ro.hardware", "ro.product.board", "ro.board.platform",
                                    "ro.arch"};

// The first existing library for `id` and `variant`, or an empty text.
std::string findLibrary(const char* id, const char* variant) {
    for (const char* dir : kModuleDirs) {
        std::string path = cv::devicePath(dir) + "/" + id + "." + variant + ".so";
        if (access(path.c_str(), R_OK) == 0) return path;
    }
    return {};
}

int load(const char* id, const std::string& path, const hw_module_t** module) {
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr) {
        ALOGD("load: module=%s %s", path.c_str(), dlerror());
        return -EINVAL;
    }
    auto* record = static_cast<hw_module_t*>(dlsym(handle, HAL_MODULE_INFO_SYM_AS_STR));
    if (record == nullptr) {
        ALOGD("load: module=%s has no %s", path.c_str(), HAL_MODULE_INFO_SYM_AS_STR);
        dlclose(handle);
        return -EINVAL;
    }
    if (record->id == nullptr || strcmp(id, record->id) != 0) {
        ALOGD("load: module=%s id %s != %s", path.c_str(), record->id ? record->id : "(null)", id);
        dlclose(handle);
        return -EINVAL;
    }
    record->dso = handle;
    *module = record;
    return 0;
}

} // namespace

extern "C" CV_EXPORT int hw_get_module(const char* id, const hw_module_t** module) {
    if (id == nullptr || module == nullptr) return -EINVAL;
    std::string path;
    char variant[PROPERTY_VALUE_MAX];
    for (const char* key : kVariantKeys) {
        if (property_get(key, variant, nullptr) == 0) continue;
        path = findLibrary(id, variant);
        if (!path.empty()) break;
    }
    if (path.empty()) path = findLibrary(id, "default");
    if (path.empty()) return -ENOENT;
    return load(id, path, module);
}
