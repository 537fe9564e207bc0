// Modem node texts: the number a node reads as, and the diagnostic text dump, read through the
// real node reader from a file of the device tree.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "cvtest/fuzz.h"
#include "modem_nodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const cvtest::DeviceRoot& root = cvtest::fuzzRoot();
    FuzzedDataProvider input(data, size);
    const size_t bufferSize = input.ConsumeIntegralInRange<size_t>(1, 64);
    const std::string text = input.ConsumeRemainingBytesAsString();

    // As a text handed over on its own, NUL-terminated.
    rha::nodeNumber(text.c_str());

    root.write(rha::kPgood, text);
    rha::read_sysfs(rha::kPgood);

    std::vector<char> buffer(bufferSize);
    rha::read_text_sysfs(rha::kPgood, buffer.data(), buffer.size() - 1);
    if (memchr(buffer.data(), '\0', buffer.size()) == nullptr) __builtin_trap();
    return 0;
}
