// memtrack.vega: graphics memory of a process, from the ION allocator's debug files.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>

#include <hardware/memtrack.h>

#include "cv/device_root.h"
#include "cv/export.h"
#include "cv/stream.h"

extern "C" {
// Exported with C linkage; the module's getMemory and the fuzzer both call it.
CV_EXPORT int ion_memtrack_get_memory(pid_t pid, int type, struct memtrack_record* records,
                                      size_t* num_records);

// The one record reported per process.
CV_EXPORT struct memtrack_record record_templates[] = {
        {.size_in_bytes = 0, .flags = MEMTRACK_FLAG_PRIVATE | MEMTRACK_FLAG_NONSECURE},
};
}

namespace {

constexpr char kIonDir[] = "/sys/kernel/debug/ion";
constexpr char kIonClientsDir[] = "/sys/kernel/debug/ion/clients";
// One, from the single template.
constexpr size_t kRecordCount = sizeof(record_templates) / sizeof(record_templates[0]);

// Lets File close the stream on every return path; a null File is never passed to fclose.
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The ION debug file of `pid`: <clients>/<pid>-0 on kernels with a clients folder, else
// <ion>/<pid>. False when it does not fit in `path`.
bool clientFile(pid_t pid, char (&path)[64]) {
    struct stat clients;
    // Any entry at the clients path, as lstat sees it without following links, selects the clients
    // layout.
    const int length = lstat(cv::devicePath(kIonClientsDir).c_str(), &clients) == 0
                               ? snprintf(path, sizeof(path), "%s/%d-0", kIonClientsDir, pid)
                               : snprintf(path, sizeof(path), "%s/%d", kIonDir, pid);
    // Fails on snprintf error or truncation; the longest name, clients layout with pid
    // -2147483648, takes 43 characters.
    return length > 0 && static_cast<size_t>(length) < sizeof(path);
}

} // namespace

int ion_memtrack_get_memory(pid_t pid, int /*type*/, struct memtrack_record* records,
                            size_t* num_records) {
    // The record count is reported before any failure, so callers learn it even when an error
    // follows.
    const size_t capacity = *num_records;
    *num_records = kRecordCount;
    // Capacity zero is a pure query: no file is touched.
    if (capacity == 0) return 0;

    char path[64];
    if (!clientFile(pid, path)) return -ENAMETOOLONG;
    const File file(cv_open_stream(cv::devicePath(path).c_str(), O_RDONLY));
    if (!file) return -errno;

    // Copied first, so a file with no usable line still yields size 0 with the template's flags.
    records[0] = record_templates[0];
    char line[1024];
    while (fgets(line, sizeof(line), file.get()) != nullptr) {
        // Skipped only when the line holds both header markers; a line with just one is data.
        if (strstr(line, "heap_name:") != nullptr && strstr(line, "size_in_bytes") != nullptr)
            continue;
        unsigned int size;
        unsigned int count;
        // Needs leading blanks or tabs, a word, blanks, then two unsigned numbers: "   system
        // 1048576 2" gives 1048576, while "system 1048576 2" or a single number leaves 0.
        if (sscanf(line, "%*[ \t]%*s%*[ \t]%u %u", &size, &count) == 2)
            records[0].size_in_bytes = size;
        // Only the first non-header line is examined, whether or not it parsed.
        break;
    }
    return 0;
}

namespace {

int msm_memtrack_init(const memtrack_module_t*) {
    return 0;
}

int msm_memtrack_get_memory(const memtrack_module_t*, pid_t pid, int type, memtrack_record* records,
                            size_t* num_records) {
    // Other types are refused before the count is touched.
    if (type != MEMTRACK_TYPE_GRAPHICS) return -EINVAL;
    return ion_memtrack_get_memory(pid, type, records, num_records);
}

// No open: the module offers no devices, only init and getMemory.
hw_module_methods_t gMethods = {
        .open = nullptr,
};

} // namespace

extern "C" {

CV_EXPORT memtrack_module_t HMI = {
        .common =
                {
                        .tag = HARDWARE_MODULE_TAG,
                        .module_api_version = MEMTRACK_MODULE_API_VERSION_0_1,
                        .hal_api_version = HARDWARE_HAL_API_VERSION,
                        .id = MEMTRACK_HARDWARE_MODULE_ID,
                        .name = "Memory Tracker HAL",
                        .author = "Platform team",
                        .methods = &gMethods,
                        .dso = nullptr,
                        .reserved = {},
                },
        .init = msm_memtrack_init,
        .getMemory = msm_memtrack_get_memory,
};
}
