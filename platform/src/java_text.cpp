#include "cv/java_text.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace cv {

namespace {

bool isContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed sequence at `p` (at most `left` bytes), 0 when there is none.
size_t sequenceLength(const uint8_t* p, size_t left) {
    if (p[0] < 0x80) return 1;
    if ((p[0] & 0xE0) == 0xC0) {
        if (left < 2 || !isContinuation(p[1])) return 0;
        // Below U+0080 only the two-byte zero (C0 80) is allowed.
        const unsigned codePoint = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        return codePoint >= 0x80 || (p[0] == 0xC0 && p[1] == 0x80) ? 2 : 0;
    }
    if ((p[0] & 0xF0) == 0xE0) {
        if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2])) return 0;
        // Surrogates stand alone in modified UTF-8; only overlong forms are refused.
        return p[0] != 0xE0 || p[1] >= 0xA0 ? 3 : 0;
    }
    return 0;
}

} // namespace

std::string toModifiedUtf8(const char* text, size_t maxLength) {
    std::string safe(text, strnlen(text, maxLength));
    auto* bytes = reinterpret_cast<uint8_t*>(safe.data());
    for (size_t i = 0; i < safe.size();) {
        const size_t n = sequenceLength(bytes + i, safe.size() - i);
        if (n == 0) {
            bytes[i++] = '?';
        } else {
            i += n;
        }
    }
    return safe;
}

} // namespace cv
