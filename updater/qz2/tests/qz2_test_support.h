// Shared set-up of the updater tests: the virtual clock, the log, the fake imager engine, update
// files, and a recording CPLD programmer in place of the JEDEC parser.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cv/clock.h"
#include "cvtest/device_root.h"
#include "cvtest/fake_imager_engine.h"
#include "cvtest/log_capture.h"

namespace qz2test {

using Bytes = std::vector<uint8_t>;

constexpr char kTag[] = "CV-QZ2_Update";
constexpr uint16_t kWrite = 0;
constexpr uint16_t kRead = 1; // I2C_M_RD

// What the JEDEC parser entries saw (defined in cpld_programmer_double.cpp).
struct CpldProgrammer {
    int calls = 0;
    bool answer = true;
    std::string path;
    bool sawAccess = false; // global_wa was set during the call
    std::string binsPath;
};
CpldProgrammer& cpldProgrammer();

class UpdaterTest : public testing::Test {
  protected:
    UpdaterTest() { cv_clock_set_virtual(1); }

    // The bytes of every write, in order.
    static std::vector<Bytes> writes(const std::vector<cvtest::I2cMessage>& messages) {
        std::vector<Bytes> result;
        for (const cvtest::I2cMessage& m : messages) {
            if (!m.isRead()) result.push_back(m.bytes);
        }
        return result;
    }
    // How many writes start with `command`.
    static int commandCount(const std::vector<cvtest::I2cMessage>& messages, uint8_t command) {
        int count = 0;
        for (const Bytes& w : writes(messages))
            count += !w.empty() && w[0] == command;
        return count;
    }
    // A file of the test's device root holding `text`; answers its host path.
    std::string updateFile(const std::string& text, const char* name = "/data/update.hex") {
        root.write(name, text);
        return root.path(name);
    }
    bool loggedException(const std::string& what) const {
        return log.contains(ANDROID_LOG_ERROR, kTag, "Exception: " + what + "\n");
    }

    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
};

// The close-on-exec flag (1 or 0) of every descriptor this process holds open on `path`.
inline std::vector<int> closeOnExecFlags(const std::string& path) {
    std::vector<int> flags;
    char wanted[PATH_MAX];
    if (realpath(path.c_str(), wanted) == nullptr) return flags;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return flags;
    const int own = dirfd(dir);
    for (dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        const int fd = atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == own) continue;
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[PATH_MAX];
        const ssize_t size = readlink(link.c_str(), target, sizeof(target) - 1);
        if (size <= 0) continue;
        target[size] = '\0';
        if (std::string(target) != wanted) continue;
        const int fdFlags = fcntl(fd, F_GETFD);
        if (fdFlags >= 0) flags.push_back((fdFlags & FD_CLOEXEC) != 0 ? 1 : 0);
    }
    closedir(dir);
    return flags;
}

// Whether the descriptors this process holds open on `path` are close-on-exec: 1 when all are,
// 0 when one is not, -1 when none is open.
inline int closeOnExec(const std::string& path) {
    const std::vector<int> flags = closeOnExecFlags(path);
    if (flags.empty()) return -1;
    for (int flag : flags) {
        if (flag == 0) return 0;
    }
    return 1;
}

// The hex text of `bytes`, upper case.
inline std::string hexText(const Bytes& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// A frame of `size` bytes in all: its length field (size - 2), then first, first+1, ...
inline Bytes frameOf(uint16_t size, uint8_t first) {
    Bytes frame{static_cast<uint8_t>((size - 2) >> 8), static_cast<uint8_t>(size - 2)};
    for (uint16_t i = 2; i < size; ++i)
        frame.push_back(static_cast<uint8_t>(first + i - 2));
    return frame;
}

// The image of two frames of 10 and 20 bytes, length fields included.
inline Bytes twoFrameImage() {
    Bytes image = frameOf(10, 0x10);
    const Bytes second = frameOf(20, 0x40);
    image.insert(image.end(), second.begin(), second.end());
    return image;
}

} // namespace qz2test
