// How long a sample takes from the input device to the event that leaves the module's poll,
// against a bare poll() and read() of a sample by another client of the same device, in turn
// with it on the same reading thread and CPUs (poll_rig.h), in one run; how much CPU the polling
// thread uses while nothing comes; whether the module starts threads. Argument: the build (LSM6DS3
// or LSM9DS1).
//
// What the module adds is judged on the pairs: each pair is a module sample and the bare sample
// sent right after it, and the figure is the median of their differences. A wake-up that the load
// on the machine delays lands on one side of one pair and moves that pair's difference, not the
// median; a delay the module adds to every sample moves every pair. The whole run's p50 and p99
// of both sides and the quartiles and p99 of the differences are printed beside it.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cvtest/bench.h"
#include "poll_rig.h"

namespace {

using cvtest::bench::Figure;
using cvtest::bench::Goal;
using cvtest::bench::Samples;
using sensorsbench::PollRig;

constexpr double kAddedUs = 50;
constexpr double kIdleCpuPercent = 0.1;
constexpr int64_t kPairs = 20000;

struct Road {
    std::vector<int64_t> module; // ns, in the order sent
    std::vector<int64_t> bare;   // ns, the bare sample of the same pair
};

Samples samplesOf(const std::vector<int64_t>& ns) {
    Samples samples;
    samples.reserve(ns.size());
    for (int64_t n : ns)
        samples.add(n);
    return samples;
}

// The module's sample less the bare one, pair by pair, in ns; ascending.
std::vector<int64_t> differences(const Road& road) {
    std::vector<int64_t> added(road.module.size());
    for (size_t i = 0; i < added.size(); ++i)
        added[i] = road.module[i] - road.bare[i];
    std::sort(added.begin(), added.end());
    return added;
}

void runRoad(benchmark::State& state, PollRig& rig, Road& road) {
    int k = 0;
    for (auto _ : state) {
        int64_t moduleNs = 0;
        int64_t bareNs = 0;
        if (!rig.road(++k, &moduleNs, &bareNs)) {
            state.SkipWithError("no event for the sample");
            return;
        }
        state.SetIterationTime(static_cast<double>(moduleNs) / 1e9);
        road.module.push_back(moduleNs);
        road.bare.push_back(bareNs);
    }
}

void printPercentiles(const std::string& prefix, const Road& road,
                      const std::vector<int64_t>& added) {
    const Samples module = samplesOf(road.module);
    const Samples bare = samplesOf(road.bare);
    for (double p : {50.0, 99.0}) {
        const double moduleUs = module.percentile(p) / 1000;
        const double bareUs = bare.percentile(p) / 1000;
        printf("%swhole run p%.0f: module %.1f us, bare read %.1f us, difference %.1f us, ratio "
               "%.2f\n",
               prefix.c_str(), p, moduleUs, bareUs, moduleUs - bareUs,
               bareUs > 0 ? moduleUs / bareUs : 0.0);
    }
    const Samples pairs = samplesOf(added);
    printf("%sdifference over %zu pairs: quartiles %.1f, %.1f (median), %.1f us, p99 %.1f us\n",
           prefix.c_str(), added.size(), pairs.percentile(25) / 1000, pairs.percentile(50) / 1000,
           pairs.percentile(75) / 1000, pairs.percentile(99) / 1000);
}

// The median of the pairs' differences, in us: the mean of the middle two for an even count.
double medianUs(const std::vector<int64_t>& sorted) {
    const size_t n = sorted.size();
    return static_cast<double>(sorted[(n - 1) / 2] + sorted[n / 2]) / 2 / 1000;
}

} // namespace

int main(int argc, char** argv) {
    const sensorsbench::Build* build = argc >= 2 ? sensorsbench::findBuild(argv[1]) : nullptr;
    if (build == nullptr) {
        fprintf(stderr, "usage: %s LSM6DS3|LSM9DS1 [benchmark options]\n", argv[0]);
        return 2;
    }
    const std::string prefix = std::string("sensors_poll_bench ") + build->name + ": ";

    PollRig rig(*build);
    const std::vector<pid_t> threadsBefore = cvtest::bench::threadIds();
    if (!rig.open()) {
        fprintf(stderr, "%scannot open the module\n", prefix.c_str());
        return 1;
    }
    if (!rig.start()) {
        fprintf(stderr, "%sthe threads cannot be kept on their CPUs\n", prefix.c_str());
        return 1;
    }

    Road road;
    const auto pairs = cvtest::bench::scaled(kPairs, 150);
    road.module.reserve(static_cast<size_t>(pairs));
    road.bare.reserve(static_cast<size_t>(pairs));
    benchmark::RegisterBenchmark((prefix + "sample to event").c_str(),
                                 [&](benchmark::State& state) { runRoad(state, rig, road); })
            ->UseManualTime()
            ->Iterations(pairs)
            ->Unit(benchmark::kMicrosecond);
    argv[1] = argv[0];
    cvtest::bench::runBenchmarks(argc - 1, argv + 1);
    if (road.module.size() == 0) return 1;

    // Nothing comes: the polling thread must sleep in poll().
    const int64_t idleMs = cvtest::bench::scaled(1000, 100);
    const int64_t cpuBefore = rig.pollThreadCpuNs();
    usleep(static_cast<useconds_t>(idleMs * 1000));
    const int64_t cpuAfter = rig.pollThreadCpuNs();
    // Whatever the module started, at its open or on its way through the samples.
    const int moduleThreads = rig.threadsStartedSince(threadsBefore);
    rig.stop();
    if (cpuBefore < 0 || cpuAfter < 0) {
        fprintf(stderr, "%sthe polling thread's CPU clock cannot be read\n", prefix.c_str());
        return 1;
    }

    const std::vector<int64_t> added = differences(road);
    printPercentiles(prefix, road, added);
    cvtest::bench::report(Figure{prefix + "added sample to event (median of pairs)",
                                 medianUs(added), 0, "us", Goal::AtMost, kAddedUs});
    cvtest::bench::report(Figure{prefix + "polling thread CPU with no input",
                                 100.0 * static_cast<double>(cpuAfter - cpuBefore) /
                                         static_cast<double>(idleMs * 1000000),
                                 0, "%", Goal::AtMost, kIdleCpuPercent});
    cvtest::bench::report(Figure{prefix + "threads the module started",
                                 static_cast<double>(moduleThreads), 0, "threads", Goal::AtMost,
                                 0});
    return 0;
}
