// Shared by the bridge's tests: the located log lines, the engine's device nodes, and which
// descriptors of the test process are open on a node.
#pragma once

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "cvtest/device_root.h"
#include "cvtest/log_capture.h"

namespace scantokdx::test {

constexpr char kBridgeTag[] = "CV-scanToKDX";
constexpr char kCvScan[] = "/sys/devices/platform/cv-scan/";

inline std::string node(const char* name) {
    return std::string(kCvScan) + name;
}

// A control-node value as the bridge writes it: the digits, a NUL, filler, 4 bytes in all.
inline std::string written(char digit) {
    return std::string{digit, '\0', '\0', '\0'};
}

// Whether the log holds the bridge's located message "<path>/<file>:<line> <function> - <text>".
inline bool hasLocated(const cvtest::LogCapture& log, int priority, const std::string& file,
                       const std::string& function, const std::string& text,
                       const std::string& tag = kBridgeTag) {
    const std::string suffix = " " + function + " - " + text;
    static const std::regex location(R"(^(.*/)?([^/:]+):\d+$)");
    for (const cvtest::LogLine& line : log.lines()) {
        if (line.priority != priority || line.tag != tag || line.text.size() < suffix.size() ||
            line.text.compare(line.text.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        std::smatch m;
        const std::string prefix = line.text.substr(0, line.text.size() - suffix.size());
        if (std::regex_match(prefix, m, location) && m[2] == file) return true;
    }
    return false;
}

// For a death test's statement: the log goes to standard error again, where the fatal line
// shows its tag.
inline void logToStderr() {
    __android_log_set_logger(__android_log_stderr_logger);
}

// What a death test expects on standard error: the fatal line of `tag` with `message`.
inline std::string fatalLine(const std::string& tag, const std::string& message) {
    return tag + " F .*" + message;
}

// Number of lines the bridge logged whose text ends with `text`.
inline int countEndingWith(const cvtest::LogCapture& log, const std::string& text) {
    int count = 0;
    for (const cvtest::LogLine& line : log.lines()) {
        if (line.text.size() >= text.size() &&
            line.text.compare(line.text.size() - text.size(), text.size(), text) == 0) {
            ++count;
        }
    }
    return count;
}

// The serial port, the SPI device and the engine control nodes, each holding "0\n".
inline void makeEngineNodes(const cvtest::DeviceRoot& root) {
    root.write("/dev/ttyO3", "");
    root.write("/dev/spidev2.0", "");
    for (const char* name : {"power_enable", "scan_enable", "laser_enable", "ready", "good_read",
                             "power_on_control"}) {
        root.write(node(name), "0\n");
    }
}

// Descriptors of this process open on the device node.
inline int openDescriptors(const cvtest::DeviceRoot& root, const std::string& devicePath) {
    char target[PATH_MAX];
    if (realpath(root.path(devicePath).c_str(), target) == nullptr) return 0;
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    while (dirent* entry = readdir(fds)) {
        char link[PATH_MAX];
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t len = readlink(path.c_str(), link, sizeof(link) - 1);
        if (len > 0 && std::string(link, static_cast<size_t>(len)) == target) ++count;
    }
    closedir(fds);
    return count;
}

} // namespace scantokdx::test
