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

// The state (field 3 of the stat line, the first after the name's ')') and utime + stime
// (fields 14 and 15, the 12th and 13th); false when the thread is gone.
bool readStat(pid_t tid, char* state, int64_t* ticks) {
    std::ifstream in(taskFile(tid, "stat"));
    std::string line;
    if (!std::getline(in, line)) return false;
    const size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) return false;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    *ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 1) *state = field[0];
        if (i >= 12) *ticks += std::strtoll(field.c_str(), nullptr, 10);
        if (i == 13) return true;
    }
    return false;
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
    ThreadCost cost;
    if (!readStat(tid, &cost.state, &cost.ticks)) return {};
    cost.wakeUps = contextSwitches(tid);
    if (cost.wakeUps < 0) return {};
    return cost;
}

} // namespace cvtest::bench
