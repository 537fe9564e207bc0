// The radio-daemon look-up over a /proc listing with one entry of any name, command name and
// status contents: it answers -1 or that entry's process id.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "cvtest/fuzz.h"
#include "modem.h"

namespace {

// An entry name the file system takes: no '/' or zero byte, not "." or "..".
std::string entryName(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == '\0') c = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "1";
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string name = entryName(input.ConsumeRandomLengthString(24));
    const std::string comm = input.ConsumeRandomLengthString(64);
    const std::string status = input.ConsumeRemainingBytesAsString();
    cvtest::fuzzRoot().remove("/proc");
    cvtest::fuzzRoot().write("/proc/" + name + "/comm", comm);
    cvtest::fuzzRoot().write("/proc/" + name + "/status", status);
    const pid_t pid = services::findRadioDaemon();
    if (pid != -1 && std::to_string(pid) != name) __builtin_trap();
    return 0;
}
