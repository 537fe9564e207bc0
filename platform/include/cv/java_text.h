// Device and driver texts on their way into Java strings (NewStringUTF takes only modified
// UTF-8).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace cv {

// `text`, up to its first NUL or `maxLength` bytes, as valid modified UTF-8: well-formed one-,
// two- and three-byte sequences are kept, every other byte becomes '?'.
std::string toModifiedUtf8(const char* text, size_t maxLength = SIZE_MAX);

} // namespace cv
