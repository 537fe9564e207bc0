/*
 * Tests the benchmark helpers: nearest-rank percentiles, the pass rule and table row for each
 * Figure goal, one report file per figure, and the summary program's exit status. It also covers
 * logging to memory, per-thread CPU ticks, wake-ups and state read from /proc, and choosing and
 * pinning CPUs. Tests that write files do so under CV_DEVICE_ROOT and point CV_BENCH_FIGURES at a
 * directory there before reporting.
 */
#include "cvtest/bench.h"

#include <gtest/gtest.h>

#include <android/log.h>
#include <fcntl.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cvtest::bench {
namespace {

TEST(BenchSamples, NearestRankPercentiles) {
    Samples samples;
    // An empty sample set reports 0 for any percentile.
    EXPECT_EQ(samples.percentile(50), 0);
    for (int64_t ns : {50, 10, 40, 30, 20, 100, 90, 80, 70, 60})
        samples.add(ns);
    // The ten values sort to 10..100 and the rank is ceil(p × 10 / 100). So p50 picks the 5th
    // value, 50; p99 rounds up to the 10th, 100; p10 picks the 1st, 10; p11 gives ceil(1.1) = 2,
    // so the 2nd value, 20.
    EXPECT_EQ(samples.percentile(50), 50);
    EXPECT_EQ(samples.percentile(99), 100);
    EXPECT_EQ(samples.percentile(10), 10);
    EXPECT_EQ(samples.percentile(11), 20);
}

TEST(BenchFigure, GoalsAndRows) {
    struct Case {
        Figure figure;
        bool met;
        const char* row;
    };
    // Worked through the cases. 15/10 = 1.5 meets ratio <= 1.5, and 21/10 = 2.1 misses ratio <= 2.
    // 790/1000 = 0.79 misses ratio >= 0.8. The added goal checks 70 − 25 = 45 against 50, while
    // the row still prints the ratio 2.800. 36.35/24.2 is about 1.50207, which misses 1.5 even
    // though the row rounds it to 1.502. Exactly fails one byte off in either direction, though
    // both ratios print 1.000. AtMost compares only the value and prints "-" for the reference and
    // the ratio.
    const Case cases[] = {
            {{"hand-off p50", 15, 10, "us", Goal::RatioAtMost, 1.5},
             true,
             "hand-off p50 | 15 us | 10 us | 1.500 | ratio <= 1.5 | yes"},
            {{"hand-off p99", 21, 10, "us", Goal::RatioAtMost, 2},
             false,
             "hand-off p99 | 21 us | 10 us | 2.100 | ratio <= 2 | NO"},
            {{"throughput", 790, 1000, "frames/s", Goal::RatioAtLeast, 0.8},
             false,
             "throughput | 790 frames/s | 1000 frames/s | 0.790 | ratio >= 0.8 | NO"},
            {{"poll p99", 70, 25, "us", Goal::AddedAtMost, 50},
             true,
             "poll p99 | 70 us | 25 us | 2.800 | added <= 50 us | yes"},
            {{"idle cost", 1, 0, "ticks", Goal::AtMost, 0},
             false,
             "idle cost | 1 ticks | - | - | <= 0 ticks | NO"},
            {{"idle cost", 0, 0, "ticks", Goal::AtMost, 0},
             true,
             "idle cost | 0 ticks | - | - | <= 0 ticks | yes"},
            {{"p50", 36.35, 24.2, "us", Goal::RatioAtMost, 1.5},
             false,
             "p50 | 36.35 us | 24.2 us | 1.502 | ratio <= 1.5 | NO"},
            {{"line bytes", 319523, 319522, "bytes", Goal::Exactly, 0},
             false,
             "line bytes | 319523 bytes | 319522 bytes | 1.000 | = reference | NO"},
            {{"line bytes", 319521, 319522, "bytes", Goal::Exactly, 0},
             false,
             "line bytes | 319521 bytes | 319522 bytes | 1.000 | = reference | NO"},
            {{"pauses", 6048, 6048, "ms", Goal::Exactly, 0},
             true,
             "pauses | 6048 ms | 6048 ms | 1.000 | = reference | yes"},
    };
    for (const Case& c : cases) {
        // The trace names a failing case by its expected row.
        SCOPED_TRACE(c.row);
        EXPECT_EQ(met(c.figure), c.met);
        EXPECT_EQ(row(c.figure), c.row);
    }
}

TEST(BenchFigure, ReportWritesOneFilePerFigure) {
    const std::string dir = std::string(std::getenv("CV_DEVICE_ROOT")) + "/figures";
    ::setenv("CV_BENCH_FIGURES", dir.c_str(), 1);
    report({"road/p50 a", 3, 2, "us", Goal::RatioAtMost, 2});
    // The file name is the figure name with '/' and ' ' turned into '_': "road/p50 a" becomes
    // road_p50_a.
    std::ifstream in(dir + "/road_p50_a");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "road/p50 a | 3 us | 2 us | 1.500 | ratio <= 2 | yes");
}

// `make bench` ends with the summary's status: it prints the whole table, then fails when a
// figure was not met or none was reported.
TEST(BenchSummary, FailsAfterTheTableWhenAFigureIsNotMet) {
    const std::string dir = std::string(std::getenv("CV_DEVICE_ROOT")) + "/summary";
    const std::string out = std::string(std::getenv("CV_DEVICE_ROOT")) + "/summary.txt";
    const auto summarise = [&] {
        const int status =
                std::system((std::string(BENCH_SUMMARY) + " " + dir + " >" + out).c_str());
        std::ifstream in(out);
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                              std::string(std::istreambuf_iterator<char>(in), {}));
    };
    EXPECT_EQ(summarise().first, 1); // no figure at all
    ::setenv("CV_BENCH_FIGURES", dir.c_str(), 1);
    report({"a p50", 3, 2, "us", Goal::RatioAtMost, 2});
    report({"b count", 0, 0, "ticks", Goal::AtMost, 0});
    // a (3/2 = 1.5 <= 2) and b (0 <= 0) are both met, so the status is 0.
    EXPECT_EQ(summarise().first, 0);
    report({"c p99", 5, 2, "us", Goal::RatioAtMost, 2});
    report({"d fps", 900, 1000, "frames/s", Goal::RatioAtLeast, 0.8});
    const auto [status, table] = summarise();
    // c (5/2 = 2.5 > 2) is not met and d (0.9 >= 0.8) is, which gives "1 of 4 figures not met" and
    // status 1.
    EXPECT_EQ(status, 1);
    for (const char* row : {"a p50 ", "b count ", "c p99 ", "d fps ", "1 of 4 figures not met"})
        EXPECT_NE(table.find(row), std::string::npos) << row << " in\n" << table;
}

// What `log` writes to standard error.
std::string stderrOf(void (*log)()) {
    // Flushing first keeps earlier buffered output from landing in the capture file once fd 2 is
    // redirected.
    fflush(stderr);
    const std::string file = std::string(std::getenv("CV_DEVICE_ROOT")) + "/stderr";
    // The original standard error is kept on a spare descriptor and restored after log runs.
    const int saved = dup(2);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
    log();
    // Flushed again so everything log wrote reaches the file before fd 2 is put back.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BenchLog, LogToMemoryKeepsMessagesOffStandardError) {
    const auto logLine = [] { __android_log_print(ANDROID_LOG_ERROR, "bench", "frame %d", 7); };
    // Before logToMemory, the logger in place writes the message to standard error.
    EXPECT_NE(stderrOf(logLine).find("frame 7"), std::string::npos);
    logToMemory();
    EXPECT_EQ(stderrOf(logLine), "");
    // Puts the standard-error logger back so that later tests in the same process log as before.
    __android_log_set_logger(__android_log_stderr_logger);
}

// CPU time the calling thread has used, in milliseconds, not wall-clock time.
int64_t threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TEST(BenchThreadCost, CountsAThreadsCpuTimeAndWakeUpsUntilItEnds) {
    sem_t wake;
    sem_t done;
    sem_init(&wake, 0, 0);
    sem_init(&done, 0, 0);
    std::atomic<pid_t> tid{0};
    std::thread worker([&] {
        tid = gettid();
        // Busy-spins until the thread has used 60 ms of its own CPU, so its tick count reflects
        // real work.
        for (const int64_t start = threadCpuMs(); threadCpuMs() - start < 60;) {
        }
        sem_post(&done);
        sem_wait(&wake);
        // Each sleep gives up the CPU once.
        for (int i = 0; i < 5; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sem_post(&done);
        sem_wait(&wake);
    });
    sem_wait(&done);
    const std::vector<pid_t> ids = threadIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), tid.load()), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), gettid()), ids.end());

    const ThreadCost spun = threadCost(tid);
    // With 100 ticks per second, 60 ms is 60 × 100 / 1000 = 6 ticks, and half of that, 3, is
    // required.
    EXPECT_GE(spun.ticks, 60 * sysconf(_SC_CLK_TCK) / 1000 / 2); // accounting is sampled
    sem_post(&wake);
    sem_wait(&done);
    const ThreadCost woken = threadCost(tid);
    // Each of the five 1 ms sleeps gives up the CPU, adding at least one context switch.
    EXPECT_GE(woken.wakeUps - spun.wakeUps, 5);
    // On its way to the semaphore, then waiting there.
    ThreadCost waiting = woken;
    // Polls for up to about 5 seconds, 1 ms at a time, until the worker is seen sleeping in
    // sem_wait.
    for (int i = 0; i < 5000 && waiting.state != 'S'; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waiting = threadCost(tid);
    }
    EXPECT_EQ(waiting.state, 'S');
    // A thread reading its own stat entry is running while it does so.
    EXPECT_EQ(threadCost(gettid()).state, 'R');

    sem_post(&wake);
    worker.join();
    // After join the task entry is gone, and the test expects the default values -1, -1 and 0.
    EXPECT_EQ(threadCost(tid).ticks, -1);
    EXPECT_EQ(threadCost(tid).wakeUps, -1);
    EXPECT_EQ(threadCost(tid).state, 0);
    sem_destroy(&wake);
    sem_destroy(&done);
}

// The pair is the last two CPUs the calling thread may run on; a pinned thread stays put,
// whether it pinned itself or was pinned by another.
TEST(BenchCpuPair, LastTwoAllowedCpusAndAThreadKeptOnOne) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    }
    // Three CPUs are needed so that the narrowed pair (first two) differs from the full pair (last
    // two).
    if (cpus.size() < 3) GTEST_SKIP() << "needs three CPUs";
    // Affinity changes are made on a throwaway thread so the test's own thread keeps its CPUs.
    std::thread([&] {
        const CpuPair all = cpuPair();
        EXPECT_EQ(all.sender, cpus[cpus.size() - 2]);
        EXPECT_EQ(all.receiver, cpus.back());

        // Narrowed to the first two, then to one.
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        CPU_SET(cpus[0], &narrow);
        CPU_SET(cpus[1], &narrow);
        ASSERT_EQ(sched_setaffinity(0, sizeof(narrow), &narrow), 0);
        const CpuPair two = cpuPair();
        EXPECT_EQ(two.sender, cpus[0]);
        EXPECT_EQ(two.receiver, cpus[1]);
        ASSERT_TRUE(pinThread(0, cpus[1]));
        // With a single allowed CPU, no pair can be formed, so cpuPair throws.
        EXPECT_THROW(cpuPair(), std::runtime_error);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(sched_getcpu(), cpus[1]);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // The highest CPU number is expected to be absent here; the failed pin leaves the thread
        // where it was.
        EXPECT_FALSE(pinThread(0, CPU_SETSIZE - 1)); // no such CPU here
        EXPECT_EQ(sched_getcpu(), cpus[1]);
    }).join();

    std::atomic<pid_t> tid{0};
    std::atomic<bool> pinned{false};
    std::atomic<int> cpu{-1};
    std::thread other([&] {
        tid = gettid();
        // Spins until the main thread has pinned it, so the CPU is read after the pin from
        // outside.
        while (!pinned) {
        }
        cpu = sched_getcpu();
    });
    // Waits for the worker to publish its thread id before pinning it.
    while (tid == 0) {
    }
    EXPECT_TRUE(pinThread(tid, cpus[0]));
    pinned = true;
    other.join();
    EXPECT_EQ(cpu, cpus[0]);
}

} // namespace
} // namespace cvtest::bench
