// The number in a serial or SPI line node, of any content: read_int answers a value only
// for a text that holds one.
#include <stdint.h>

#include <string>

#include "CKDXFerroxMobileStub.h"
#include "cvtest/fuzz.h"

namespace {
constexpr const char* kNode = scantokdx::kReadyPath;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cvtest::fuzzRoot().write(kNode, std::string(reinterpret_cast<const char*>(data), size));
    int value = 0;
    scantokdx::read_int(kNode, &value);
    return 0;
}
