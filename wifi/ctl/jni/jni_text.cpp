#include "jni_text.h"

#include <string.h>

namespace wlan {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed sequence at `p` (of `left` bytes), 0 when there is none.
size_t sequenceLength(const unsigned char* p, size_t left) {
    size_t length;
    if (p[0] < 0x80) {
        length = 1;
    } else if ((p[0] & 0xE0) == 0xC0) {
        length = 2;
    } else if ((p[0] & 0xF0) == 0xE0) {
        length = 3;
    } else {
        return 0; // a stray continuation byte, or a four-byte lead
    }
    if (length > left) return 0;
    for (size_t i = 1; i < length; ++i) {
        if (!isContinuation(p[i])) return 0;
    }
    return length;
}

} // namespace

std::string toModifiedUtf8(const char* text, size_t maxLength) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t size = strnlen(text, maxLength);
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size;) {
        const size_t length = sequenceLength(bytes + i, size - i);
        if (length == 0) {
            out += '?';
            ++i;
        } else {
            out.append(text + i, length);
            i += length;
        }
    }
    return out;
}

} // namespace wlan
