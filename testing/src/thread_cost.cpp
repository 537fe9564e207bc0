// Per-thread costs for benchmarks, read from the process's own /proc/self/task entries.
#include "cvtest/bench.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace cvtest::bench {

std::vector<pid_t> threadIds() {
    std::vector<pid_t> ids;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("/proc/self/task"), closedir);
    if (!dir) return ids;
    while (const dirent* entry = readdir(dir.get())) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0') ids.push_back(static_cast<pid_t>(id));
    }
    return ids;
}

namespace {

std::string taskFile(pid_t tid, const char* name) {
    return "/proc/self/task/" + std::to_string(tid) + "/" + name;
}

// utime + stime: fields 14 and 15 of the stat line, the 12th and 13th after the name's ')'.
int64_t cpuTicks(pid_t tid) {
    std::ifstream in(taskFile(tid, "stat"));
    std::string line;
    if (!std::getline(in, line)) return -1;
    const size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) return -1;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    int64_t ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12) ticks += std::strtoll(field.c_str(), nullptr, 10);
        if (i == 13) return ticks;
    }
    return -1;
}

int64_t contextSwitches(pid_t tid) {
    std::ifstream in(taskFile(tid, "status"));
    int64_t switches = 0;
    int found = 0;
    for (std::string line; std::getline(in, line);) {
        for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
            if (line.rfind(key, 0) == 0) {
                switches += std::strtoll(line.c_str() + std::string(key).size(), nullptr, 10);
                ++found;
            }
        }
    }
    return found == 2 ? switches : -1;
}

} // namespace

ThreadCost threadCost(pid_t tid) {
    ThreadCost cost{cpuTicks(tid), contextSwitches(tid)};
    if (cost.ticks < 0 || cost.wakeUps < 0) return {};
    return cost;
}

} // namespace cvtest::bench
