// The set-up programs' readers of partition bytes and build.prop files. Input: which, bytes.
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "build_prop.h"
#include "cvtest/fuzz.h"
#include "version_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {
            const std::string line = input.ConsumeRemainingBytesAsString();
            tools::parseBuildPropLine(line);
            break;
        }
        case 1: {
            const std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();
            tools::SwVersion version;
            tools::parseVersionRecord(bytes.data(), bytes.size(), &version);
            break;
        }
        default: {
            // A whole build.prop; the reader prints every key it meets.
            static FILE* const quiet = freopen("/dev/null", "w", stdout);
            (void)quiet;
            const cvtest::DeviceRoot& root = cvtest::fuzzRoot();
            root.write("/build.prop", input.ConsumeRemainingBytesAsString());
            std::string value;
            if (tools::parse_build_prop_file(root.path("/build.prop").c_str(), "ro.build.id",
                                             &value) &&
                value.empty()) {
                __builtin_trap(); // a key is found only with a value
            }
            break;
        }
    }
    return 0;
}
