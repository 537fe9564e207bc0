// Texts from the driver handed to NewStringUTF, which takes only modified UTF-8.
#pragma once

#include <stddef.h>

#include <string>

namespace wlan {

// `text` with every byte that starts no well-formed one-, two- or three-byte sequence replaced
// by '?' (stops at the first NUL).
std::string toModifiedUtf8(const char* text, size_t maxLength);

} // namespace wlan
