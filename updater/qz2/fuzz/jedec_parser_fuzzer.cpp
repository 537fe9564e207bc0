// JEDEC files: any bytes parsed into a fresh record whose data files go to a folder of the
// fuzz root; after release no data file may be left and the result is a parse code.
#include <dirent.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "cpld/jedec_parser.h"
#include "cvtest/fuzz.h"

namespace {

bool folderEmpty(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return false;
    int entries = 0;
    while (readdir(d) != nullptr)
        ++entries;
    closedir(d);
    return entries == 2; // "." and ".."
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const cvtest::DeviceRoot& root = cvtest::fuzzRoot();
    static const std::string bins = [&root] {
        root.makeDir("/data/cpld");
        parserJedecFileSetup(root.path("/data/cpld").c_str());
        return root.path("/data/cpld");
    }();
    root.write("/data/input.jed", std::string(reinterpret_cast<const char*>(data), size));

    auto* record = static_cast<jedecFields*>(calloc(1, sizeof(jedecFields)));
    initParserData(record);
    const int result = ispJededcParserEntryPoint(root.path("/data/input.jed").c_str(), record);
    if (result != 0 && result != -12 && result != -13) __builtin_trap();
    if (record->nvcm1Length != 0) __builtin_trap();
    releaseParserData(record);
    if (!folderEmpty(bins)) __builtin_trap();
    return 0;
}
