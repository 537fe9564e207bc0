// Update packages as the package layer extracts them: the bytes as an archive, every entry kept
// with its name and exactly its declared bytes.
#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "HighUpdateInterface/high_update_interface.h"

namespace {

ILowUpdateInterface* noSession() {
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INT32_MAX) return 0;
    std::vector<unsigned char> package(data, data + size);
    CHightUpdateInterface layer(noSession);
    const int result = layer.LoadArchive(package.data(), static_cast<int>(package.size()));
    if (result != 1 && !layer.files().empty()) __builtin_trap();
    if (layer.GetUpdateSize() < 0) __builtin_trap();
    for (const auto& file : layer.files()) {
        if (file->size < 0 || file->data == nullptr) __builtin_trap();
        if (file->name.find('\0') != std::string::npos) __builtin_trap();
        // Every byte of an entry is there to be sent.
        volatile unsigned char sum = 0;
        for (int32_t i = 0; i < file->size; ++i)
            sum = static_cast<unsigned char>(sum + file->data.get()[i]);
    }
    return 0;
}
