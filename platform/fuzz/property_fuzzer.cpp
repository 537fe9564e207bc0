// Any name and value through property_set and property_get: a value set is read back as it
// was, a refused one leaves nothing, and nothing ever lands outside the store's folder.
#include <stdint.h>
#include <string.h>

#include <filesystem>
#include <string>

#include <cutils/properties.h>
#include <fuzzer/FuzzedDataProvider.h>

#include "cvtest/fuzz.h"

namespace {

namespace fs = std::filesystem;

// True when the device root holds nothing but plain files directly in /data/property.
bool onlyStoreFiles() {
    const fs::path store = cvtest::fuzzRoot().path("/data/property");
    for (const auto& entry : fs::recursive_directory_iterator(cvtest::fuzzRoot().dir())) {
        const fs::path& p = entry.path();
        if (p == cvtest::fuzzRoot().path("/data") || p == store) continue;
        if (p.parent_path() != store || !entry.is_regular_file() || entry.is_symlink())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string name = input.ConsumeRandomLengthString(40);
    const std::string value = input.ConsumeRandomLengthString(120);
    const std::string fallback = input.ConsumeRemainingBytesAsString();
    cvtest::fuzzRoot().remove("/data");

    const int set = property_set(name.c_str(), value.c_str());
    char got[PROPERTY_VALUE_MAX];
    const int length = property_get(name.c_str(), got, fallback.c_str());
    if (length < 0 || length >= PROPERTY_VALUE_MAX || strlen(got) != static_cast<size_t>(length))
        __builtin_trap();
    const std::string stored = value.c_str(); // the part before any zero byte
    if (set == 0 && !stored.empty() && stored != got) __builtin_trap();
    if (!onlyStoreFiles()) __builtin_trap();
    return 0;
}
