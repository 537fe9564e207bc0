// Any device text made fit for NewStringUTF: the result is well-formed modified UTF-8 (one-,
// two- and three-byte sequences only, no zero byte).
#include <stdint.h>

#include <string>

#include "cv/java_text.h"

namespace {

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

bool wellFormed(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        if (c == 0) return false;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
        } else if (c >= 0x80) {
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if (!isContinuation(static_cast<unsigned char>(text[i + k]))) return false;
        }
        i += extra + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input as a bounded text that may hold no NUL.
    const size_t bound = size > 0 ? data[0] : 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string mended = cv::toModifiedUtf8(text.c_str() + (size > 0), bound);
    if (!wellFormed(mended)) __builtin_trap();
    return 0;
}
