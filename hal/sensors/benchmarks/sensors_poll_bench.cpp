// How long a sample takes from the input device to the event that leaves the module's poll,
// against a bare poll() and read() of a sample by another client of the same device, in turn
// with it on the same reading thread and CPUs (poll_rig.h), in one run; how much CPU the polling
// thread uses while nothing comes; whether the module starts threads. Argument: the build (LSM6DS3
// or LSM9DS1).
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

#include "cvtest/bench.h"
#include "poll_rig.h"

namespace {

using cvtest::bench::Figure;
using cvtest::bench::Goal;
using cvtest::bench::Samples;
using sensorsbench::PollRig;

constexpr double kAddedP99Us = 50;
constexpr double kIdleCpuPercent = 0.1;

struct Road {
    Samples module; // ns
    Samples bare;   // ns
};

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
        road.module.add(moduleNs);
        road.bare.add(bareNs);
    }
}

void printPercentiles(const std::string& prefix, const Road& road) {
    for (double p : {50.0, 99.0}) {
        const double moduleUs = road.module.percentile(p) / 1000;
        const double bareUs = road.bare.percentile(p) / 1000;
        printf("%sp%.0f: module %.1f us, bare read %.1f us, difference %.1f us, ratio %.2f\n",
               prefix.c_str(), p, moduleUs, bareUs, moduleUs - bareUs,
               bareUs > 0 ? moduleUs / bareUs : 0.0);
    }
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
    const int threadsBefore = PollRig::threadCount();
    if (!rig.open()) {
        fprintf(stderr, "%scannot open the module\n", prefix.c_str());
        return 1;
    }
    const int moduleThreads = PollRig::threadCount() - threadsBefore;
    if (!rig.start()) {
        fprintf(stderr, "%sthe threads cannot be kept on their CPUs\n", prefix.c_str());
        return 1;
    }

    Road road;
    // Pairs of samples, one timed on each side.
    const auto samples = cvtest::bench::scaled(10000, 150);
    road.module.reserve(static_cast<size_t>(samples));
    road.bare.reserve(static_cast<size_t>(samples));
    benchmark::RegisterBenchmark((prefix + "sample to event").c_str(),
                                 [&](benchmark::State& state) { runRoad(state, rig, road); })
            ->UseManualTime()
            ->Iterations(samples)
            ->Unit(benchmark::kMicrosecond);
    argv[1] = argv[0];
    cvtest::bench::runBenchmarks(argc - 1, argv + 1);
    if (road.module.size() == 0) return 1;

    // Nothing comes: the polling thread must sleep in poll().
    const int64_t idleMs = cvtest::bench::scaled(1000, 100);
    const int64_t cpuBefore = rig.pollThreadCpuNs();
    usleep(static_cast<useconds_t>(idleMs * 1000));
    const int64_t idleCpuNs = rig.pollThreadCpuNs() - cpuBefore;
    rig.stop();

    printPercentiles(prefix, road);
    cvtest::bench::report(Figure{prefix + "p99 sample to event", road.module.percentile(99) / 1000,
                                 road.bare.percentile(99) / 1000, "us", Goal::AddedAtMost,
                                 kAddedP99Us});
    cvtest::bench::report(
            Figure{prefix + "polling thread CPU with no input",
                   100.0 * static_cast<double>(idleCpuNs) / static_cast<double>(idleMs * 1000000),
                   0, "%", Goal::AtMost, kIdleCpuPercent});
    cvtest::bench::report(Figure{prefix + "threads the module started",
                                 static_cast<double>(moduleThreads), 0, "threads", Goal::AtMost,
                                 0});
    return 0;
}
