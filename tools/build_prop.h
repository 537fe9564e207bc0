// Reading one key of a build.prop file ("key=value" lines).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tools {

// One line: the key runs up to the first '=', the value from the next non-blank character up
// to the following blank. Leading blanks are skipped. Comment lines ('#'), lines without '='
// and lines without a value give nothing.
std::optional<std::pair<std::string_view, std::string_view>> parseBuildPropLine(
        std::string_view line);

// The value of the first line whose key is `key` in the file `path` (used as given), a regular
// file of lines up to 4096 characters (longer ones are skipped). Prints each key it meets; a
// file that is missing or not regular, or a missing key, is printed and logged, and answers
// false.
bool parse_build_prop_file(const char* path, const char* key, std::string* value);

} // namespace tools
