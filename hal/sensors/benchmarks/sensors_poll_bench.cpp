// How long a sample takes from the input device to the event that leaves the module's poll,
// against a bare poll() and read() of a sample by another client of the same device, in turn
// with it on the same reading thread and CPUs (poll_rig.h), in one run; how much CPU the polling
// thread uses while nothing comes; whether the module starts threads. Argument: the build (LSM6DS3
// or LSM9DS1).
//
// The added p99 is taken over consecutive chunks of the run's pairs (100 pairs each in full mode,
// where a chunk's nearest-rank p99 is its second-longest sample): each chunk gives the module's
// p99 and the bare read's p99, and the figure is the chunk whose difference is the median one. A
// wake-up that the load on the machine delays lands on one side's sample in one chunk and moves
// that chunk's difference, not the median; a delay the module adds to every sample moves every
// chunk. The figure thus describes a typical stretch of the run, not its most loaded one.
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

constexpr double kAddedP99Us = 50;
constexpr double kIdleCpuPercent = 0.1;
// Pairs of samples (one timed on each side) in a chunk, and chunks in a run: odd, so that one
// chunk holds the median difference.
constexpr int64_t kChunkPairs = 100;
constexpr int64_t kChunks = 201;

struct Road {
    std::vector<int64_t> module; // ns, in the order sent
    std::vector<int64_t> bare;   // ns
};

// The p99 of both sides over one chunk of a run.
struct Chunk {
    double moduleUs;
    double bareUs;
    double added() const { return moduleUs - bareUs; }
};

Samples slice(const std::vector<int64_t>& ns, size_t from, size_t to) {
    Samples samples;
    samples.reserve(to - from);
    for (size_t i = from; i < to; ++i)
        samples.add(ns[i]);
    return samples;
}

// The run's pairs cut into `chunks` consecutive chunks, sorted by the difference of their p99s.
std::vector<Chunk> chunksByAdded(const Road& road, size_t chunks) {
    const size_t pairs = road.module.size();
    std::vector<Chunk> result;
    for (size_t c = 0; c < chunks; ++c) {
        const size_t from = c * pairs / chunks;
        const size_t to = (c + 1) * pairs / chunks;
        result.push_back(Chunk{slice(road.module, from, to).percentile(99) / 1000,
                               slice(road.bare, from, to).percentile(99) / 1000});
    }
    std::sort(result.begin(), result.end(),
              [](const Chunk& a, const Chunk& b) { return a.added() < b.added(); });
    return result;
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
                      const std::vector<Chunk>& chunks) {
    const Samples module = slice(road.module, 0, road.module.size());
    const Samples bare = slice(road.bare, 0, road.bare.size());
    for (double p : {50.0, 99.0}) {
        const double moduleUs = module.percentile(p) / 1000;
        const double bareUs = bare.percentile(p) / 1000;
        printf("%swhole run p%.0f: module %.1f us, bare read %.1f us, difference %.1f us, ratio "
               "%.2f\n",
               prefix.c_str(), p, moduleUs, bareUs, moduleUs - bareUs,
               bareUs > 0 ? moduleUs / bareUs : 0.0);
    }
    const size_t n = chunks.size();
    printf("%sp99 difference over %zu chunks of %zu pairs: quartiles %.1f, %.1f (median), %.1f "
           "us\n",
           prefix.c_str(), n, road.module.size() / n, chunks[n / 4].added(), chunks[n / 2].added(),
           chunks[n * 3 / 4].added());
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
    const auto chunkCount = cvtest::bench::scaled(kChunks, 1);
    const auto samples = cvtest::bench::scaled(kChunks * kChunkPairs, 150);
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

    const std::vector<Chunk> chunks = chunksByAdded(road, static_cast<size_t>(chunkCount));
    printPercentiles(prefix, road, chunks);
    const Chunk& median = chunks[chunks.size() / 2];
    cvtest::bench::report(Figure{prefix + "p99 sample to event", median.moduleUs, median.bareUs,
                                 "us", Goal::AddedAtMost, kAddedP99Us});
    cvtest::bench::report(
            Figure{prefix + "polling thread CPU with no input",
                   100.0 * static_cast<double>(idleCpuNs) / static_cast<double>(idleMs * 1000000),
                   0, "%", Goal::AtMost, kIdleCpuPercent});
    cvtest::bench::report(Figure{prefix + "threads the module started",
                                 static_cast<double>(moduleThreads), 0, "threads", Goal::AtMost,
                                 0});
    return 0;
}
