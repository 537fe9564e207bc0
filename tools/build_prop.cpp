#include "build_prop.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include <log/log.h>

namespace tools {

namespace {

constexpr char kBlanks[] = " \t\r\n\v\f";

} // namespace

std::optional<std::pair<std::string_view, std::string_view>> parseBuildPropLine(
        std::string_view line) {
    const size_t start = line.find_first_not_of(kBlanks);
    if (start == std::string_view::npos || line[start] == '#') return std::nullopt;
    line.remove_prefix(start);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    const size_t valueStart = line.find_first_not_of(kBlanks, eq + 1);
    if (valueStart == std::string_view::npos) return std::nullopt;
    const size_t valueEnd = line.find_first_of(kBlanks, valueStart);
    return std::make_pair(line.substr(0, eq), line.substr(valueStart, valueEnd - valueStart));
}

bool parse_build_prop_file(const char* path, const char* key, std::string* value) {
    static const char kFunction[] = "parse_build_prop_file";
    std::unique_ptr<FILE, decltype(&fclose)> file(fopen(path, "re"), fclose);
    bool found = false;
    if (file == nullptr) {
        printf("%s(): The file %s does not exists\n", kFunction, path);
    } else {
        // Lines of any length: a long line is never split into a second one.
        char* line = nullptr;
        size_t capacity = 0;
        ssize_t len;
        while (!found && (len = getline(&line, &capacity, file.get())) >= 0) {
            const auto entry = parseBuildPropLine(std::string_view(line, static_cast<size_t>(len)));
            if (!entry) continue;
            const std::string name(entry->first);
            printf("%s: Found Target Key = %s\n", kFunction, name.c_str());
            if (name == key) {
                *value = std::string(entry->second);
                found = true;
            }
        }
        free(line);
        if (!found) printf("%s: ERROR: property not found!\n", kFunction);
    }
    if (!found) ALOGE("%s: ERROR!\n", kFunction);
    return found;
}

} // namespace tools
