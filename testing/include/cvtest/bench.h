// Support for benchmarks (cv_add_benchmark). A benchmark measures a road and its reference in
// the same run and reports figures as ratios: these machines are shared and noisy, so no
// absolute time is judged, only how far the road is from what it is compared with.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cvtest::bench {

// `make bench` runs in full (CV_BENCH_FULL=1); CTest and CI run each benchmark once, short.
bool fullMode();
// `full` in full mode, `brief` in short mode (sample counts, durations).
int64_t scaled(int64_t full, int64_t brief);

// Durations of one measured road, in nanoseconds.
class Samples {
  public:
    void reserve(size_t count) { ns_.reserve(count); }
    void add(int64_t ns) { ns_.push_back(ns); }
    size_t size() const { return ns_.size(); }
    // Nearest-rank percentile, `p` in (0, 100]; 0 when empty.
    double percentile(double p) const;

  private:
    std::vector<int64_t> ns_;
};

// What a figure must meet.
enum class Goal {
    RatioAtMost,  // measured / reference <= target
    RatioAtLeast, // measured / reference >= target
    AddedAtMost,  // measured - reference <= target (in the figure's unit)
    AtMost,       // measured <= target; the figure has no reference
    Exactly,      // measured == reference: a count that the road makes by definition
};

struct Figure {
    std::string name;
    double measured = 0;
    double reference = 0;
    std::string unit; // of measured and reference, e.g. "us", "frames/s", "ticks"
    Goal goal = Goal::RatioAtMost;
    double target = 0;
};

double ratio(const Figure& figure);
bool met(const Figure& figure);
// One line of the summary table: figure | measured | reference | ratio | target | met.
std::string row(const Figure& figure);

// Prints the figure's row and adds it to the figures of this run ($CV_BENCH_FIGURES, one file
// per figure), which `make bench` gathers into its table.
void report(const Figure& figure);

// Sends the Android log to memory: every message that the log lets through is formatted as the
// log call formats it and copied into a buffer of the logging thread, then dropped. What a log
// call costs its caller in the road stays measured; the transport behind it (the unit's log
// daemon, the host's stderr rendering: each a system call per message) is the platform's.
// What the log lets through stays as the log library sets it.
void logToMemory();

// Threads of this process by kernel thread id (/proc/self/task), in no particular order.
std::vector<pid_t> threadIds();

// What a thread of this process has cost so far: CPU time (user + system, in clock ticks) and
// wake-ups (context switches, voluntary or not), both -1 once the thread has ended; and its
// scheduler state as /proc shows it ('S' waiting, 'R' running or about to, 'D' waiting in the
// kernel without leave to be interrupted, ...), 0 once ended.
struct ThreadCost {
    int64_t ticks = -1;
    int64_t wakeUps = -1;
    char state = 0;
};
ThreadCost threadCost(pid_t tid);

// The two CPUs of a hand-off between two threads, one each: the last two this process may run
// on. A road and its reference placed on the same pair compare what they do, not where the
// scheduler happened to put their threads. Throws when fewer than two are allowed.
struct CpuPair {
    int sender;
    int receiver;
};
CpuPair cpuPair();
// Keeps thread `tid` of this process (0: the calling thread) on `cpu` from now on; false when
// the system refuses.
bool pinThread(pid_t tid, int cpu);

// Google Benchmark's main: runs the registered benchmarks (each briefly in short mode).
// Returns after them, so the caller can report its figures.
void runBenchmarks(int argc, char** argv);

} // namespace cvtest::bench
