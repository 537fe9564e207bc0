// Modem state from the radio layer's property, and the shutdown signal to the radio daemon.
#define LOG_TAG "DeviceManager"

#include "modem.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <android-base/unique_fd.h>
#include <cutils/properties.h>
#include <log/log.h>

#include "cv/device_root.h"

namespace services {

namespace {

constexpr char kModemStatusProperty[] = "ril.rha.status";
constexpr char kRadioDaemonName[] = "rild";
constexpr uid_t kRootUid = 0;
constexpr uid_t kRadioUid = 1001;
constexpr size_t kMaxProcText = 4095;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// A /proc entry name as a process id; 0 for anything but a plain positive decimal number.
pid_t processId(const char* name) {
    if (name[0] < '1' || name[0] > '9') return 0;
    char* end = nullptr;
    errno = 0;
    const long value = strtol(name, &end, 10);
    if (errno != 0 || *end != '\0' || value > INT_MAX) return 0;
    return static_cast<pid_t>(value);
}

// Up to kMaxProcText bytes of one file of a process's /proc directory; false when the file
// cannot be opened or read.
bool readProcText(const std::string& dir, const char* file, std::string* text) {
    android::base::unique_fd fd(open((dir + file).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!fd.ok()) return false;
    char buffer[kMaxProcText + 1];
    const ssize_t n = read(fd.get(), buffer, kMaxProcText);
    if (n < 0) return false;
    text->assign(buffer, static_cast<size_t>(n));
    return true;
}

// The command name is taken up to its first blank.
bool isRadioDaemonName(std::string comm) {
    const size_t blank = comm.find_first_of(" \t");
    if (blank != std::string::npos) comm.resize(blank);
    return comm.find(kRadioDaemonName) != std::string::npos;
}

bool isSystemUid(unsigned long uid) {
    return uid == kRootUid || uid == kRadioUid;
}

// The "Uid:" line of /proc/<pid>/status: real, effective, saved and file-system user.
bool runsAsRootOrRadio(std::string status) {
    status.insert(0, "\n");
    const size_t line = status.find("\nUid:");
    if (line == std::string::npos) return false;
    const char* fields = status.c_str() + line + strlen("\nUid:");
    char* end = nullptr;
    errno = 0;
    const unsigned long real = strtoul(fields, &end, 10);
    if (end == fields || errno != 0) return false;
    const char* next = end;
    const unsigned long effective = strtoul(next, &end, 10);
    if (end == next || errno != 0) return false;
    return isSystemUid(real) && isSystemUid(effective);
}

} // namespace

bool isModemOn() {
    char value[PROPERTY_VALUE_MAX] = {};
    property_get(kModemStatusProperty, value, "0");
    return strcmp(value, "1") == 0;
}

pid_t findRadioDaemon() {
    const std::string proc = cv::devicePath("/proc");
    std::unique_ptr<DIR, DirCloser> dir(opendir(proc.c_str()));
    if (!dir) {
        ALOGD("get_pid_command /proc: %s", strerror(errno));
        return -1;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const pid_t pid = processId(entry->d_name);
        if (pid <= 0) continue;
        const std::string processDir = proc + "/" + entry->d_name;
        std::string comm;
        if (!readProcText(processDir, "/comm", &comm) || !isRadioDaemonName(comm)) continue;
        std::string status;
        if (readProcText(processDir, "/status", &status) && runsAsRootOrRadio(status)) {
            return pid;
        }
    }
    return -1;
}

void shutdownModem(int (*sendSignal)(pid_t, int)) {
    const pid_t pid = findRadioDaemon();
    if (pid <= 0) return;
    ALOGD("shutdownModem pid:%d - signal:%d", pid, kModemShutdownSignal);
    sendSignal(pid, kModemShutdownSignal);
}

} // namespace services
