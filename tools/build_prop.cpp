/*
 * Looks up one key's value in a build.prop style file of key=value lines, skipping blank lines and
 * lines starting with '#'. The file is opened only if it is a regular file and is read line by
 * line, with over-long lines skipped. Each line is split by parseBuildPropLine, and the scan stops
 * at the first line whose key matches. Every key seen is printed, and a miss is printed and
 * logged.
 */
#include "build_prop.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <log/log.h>

namespace tools {

namespace {

constexpr char kBlanks[] = " \t\r\n\v\f";
// Longest line that counts.
constexpr size_t kMaxLine = 4096;

// Opens a regular file only: a FIFO or a device (a link to /dev/zero) could block or never
// end.
FILE* openBuildProp(const char* path) {
    // O_NONBLOCK stops the open of a FIFO from waiting for a writer before fstat can reject it.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    FILE* file = nullptr;
    // "re" marks the stream close-on-exec. If fdopen fails or the file is not regular, the
    // descriptor is closed on the next line.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) file = fdopen(fd, "re");
    if (file == nullptr) close(fd);
    return file;
}

// The next line, without its newline, into `line`; a line longer than kMaxLine characters is
// read to its end and skipped. False at the end of the file.
bool readLine(FILE* file, std::string* line) {
    for (;;) {
        line->clear();
        bool tooLong = false;
        int c;
        while ((c = getc(file)) != EOF && c != '\n') {
            if (line->size() < kMaxLine) {
                line->push_back(static_cast<char>(c));
            } else {
                tooLong = true;
            }
        }
        // A last line without a newline still counts: "a=b" at the end of the file returns true,
        // and the next call returns false.
        if (!tooLong) return c != EOF || !line->empty();
        // An over-long line has been read to its end, so the loop moves on to the next line,
        // unless the file has ended.
        if (c == EOF) return false;
    }
}

} // namespace

std::optional<std::pair<std::string_view, std::string_view>> parseBuildPropLine(
        std::string_view line) {
    const size_t start = line.find_first_not_of(kBlanks);
    if (start == std::string_view::npos || line[start] == '#') return std::nullopt;
    line.remove_prefix(start);
    const size_t eq = line.find('=');
    // '=' at position 0 means an empty key, and the line is ignored.
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    const size_t valueStart = line.find_first_not_of(kBlanks, eq + 1);
    // A line with nothing but blanks after '=' gives no entry.
    if (valueStart == std::string_view::npos) return std::nullopt;
    const size_t valueEnd = line.find_first_of(kBlanks, valueStart);
    // The key keeps any blanks before '=', and the value stops at its first blank: "ro.x = 1 2"
    // gives key "ro.x " and value "1". When no blank follows the value, substr takes the rest of
    // the line.
    return std::make_pair(line.substr(0, eq), line.substr(valueStart, valueEnd - valueStart));
}

bool parse_build_prop_file(const char* path, const char* key, std::string* value) {
    static const char kFunction[] = "parse_build_prop_file";
    std::unique_ptr<FILE, decltype(&fclose)> file(openBuildProp(path), fclose);
    bool found = false;
    if (file == nullptr) {
        printf("%s(): The file %s does not exists\n", kFunction, path);
    } else {
        std::string line;
        line.reserve(kMaxLine);
        while (!found && readLine(file.get(), &line)) {
            const auto entry = parseBuildPropLine(line);
            if (!entry) continue;
            const std::string name(entry->first);
            printf("%s: Found Target Key = %s\n", kFunction, name.c_str());
            // The first matching line wins, and later lines are not read.
            if (name == key) {
                *value = std::string(entry->second);
                found = true;
            }
        }
        if (!found) printf("%s: ERROR: property not found!\n", kFunction);
    }
    if (!found) ALOGE("%s: ERROR!\n", kFunction);
    return found;
}

} // namespace tools
