// Texts from sysfs on their way into Java strings.
#pragma once

#include <string>

namespace services {

// `text` as valid modified UTF-8, as NewStringUTF requires: well-formed one-, two- and
// three-byte sequences are kept, every other byte becomes '?'.
std::string toModifiedUtf8(const char* text);

} // namespace services
