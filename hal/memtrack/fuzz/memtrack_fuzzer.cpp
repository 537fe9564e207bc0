// A process's ION debug file of any content, in either kernel's layout, for any process id.
#include <stdint.h>
#include <sys/types.h>

#include <string>

#include <fuzzer/FuzzedDataProvider.h>
#include <hardware/memtrack.h>

#include "cvtest/fuzz.h"

// Declared here so the fuzzer calls the exported function directly, without the module's type
// check.
extern "C" int ion_memtrack_get_memory(pid_t pid, int type, struct memtrack_record* records,
                                       size_t* num_records);

namespace {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const pid_t pid = input.ConsumeIntegral<pid_t>();
    const bool clientsFolder = input.ConsumeBool();
    // At most 2, the size of records below, so the function is never told of more room than
    // exists.
    size_t count = input.ConsumeIntegralInRange<size_t>(0, 2);
    const std::string contents = input.ConsumeRemainingBytesAsString();

    // Clearing the ION tree first leaves only this run's file, in the layout chosen above.
    cvtest::fuzzRoot().remove("/sys/kernel/debug/ion");
    const std::string file = clientsFolder
                                     ? "/sys/kernel/debug/ion/clients/" + std::to_string(pid) + "-0"
                                     : "/sys/kernel/debug/ion/" + std::to_string(pid);
    cvtest::fuzzRoot().write(file, contents);
    memtrack_record records[2] = {};
    const size_t capacity = count;
    ion_memtrack_get_memory(pid, MEMTRACK_TYPE_GRAPHICS, records, &count);
    // A nonzero capacity must never be answered with more records than it allowed.
    if (capacity > 0 && count > capacity) __builtin_trap();
    return 0;
}
