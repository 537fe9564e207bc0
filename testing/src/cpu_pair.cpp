// Thread placement for benchmarks of a hand-off between two threads.
#include <sched.h>

#include <stdexcept>

#include "cvtest/bench.h"

namespace cvtest::bench {

// Scans the allowed CPUs from the highest number down and stops at the second one found. For
// allowed CPUs {0,1,2,3} it answers {2,3}, with the lower CPU first. Throws when fewer than two
// CPUs are allowed.
CpuPair cpuPair() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        throw std::runtime_error("cannot read the CPUs this process may run on");
    int found[2] = {-1, -1};
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && found[0] < 0; --cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        if (found[1] < 0) {
            found[1] = cpu;
        } else {
            found[0] = cpu;
        }
    }
    if (found[0] < 0) throw std::runtime_error("a hand-off needs two CPUs");
    return {found[0], found[1]};
}

// Pins thread `tid` to the one CPU given, and reports refusal by returning false instead of
// throwing.
bool pinThread(pid_t tid, int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(tid, sizeof(one), &one) == 0;
}

} // namespace cvtest::bench
