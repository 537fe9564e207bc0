// The set-up programs' readers of partition bytes and build.prop lines. Input: which, bytes.
#include <stdint.h>

#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "build_prop.h"
#include "version_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool()) {
        const std::string line = input.ConsumeRemainingBytesAsString();
        tools::parseBuildPropLine(line);
    } else {
        const std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();
        tools::SwVersion version;
        tools::parseVersionRecord(bytes.data(), bytes.size(), &version);
    }
    return 0;
}
