// The bootloader session's roads on one transport (argument "serial" or "spi"): flooding the
// bootloader, a 256 KiB application file, Execute. Each is measured as pauses on the virtual
// clock + real time elapsed + line time of what the engine's line clocked, against the same
// road priced from the frame layouts and the session's fixed pauses (line_model.h) plus the real
// time of the line's floor (line_floor.h, spi_floor.h), measured in turn with the road.
#include <stdio.h>
#include <string.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cvtest/bench.h"
#include "line_model.h"
#include "update_rig.h"

namespace {

using fz::bench::Cost;
using fz::bench::Road;
using fz::bench::Transport;
using fz::bench::UpdateRig;

constexpr uint8_t kUpdaterFile = 1;
constexpr uint8_t kApplicationFile = 2;
constexpr double kTarget = 1.05;

std::vector<uint8_t> applicationFile(size_t size) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i * 31 + 7);
    return data;
}

struct RoadCase {
    std::string name;
    Road model;
    int iterations;
    std::function<int(UpdateRig&)> call;   // measured; answers the session's result
    std::function<bool(UpdateRig&)> check; // after the call, not measured
    cvtest::bench::Samples samples;        // ns
    cvtest::bench::Samples floor;          // ns of the line's floor, one per road sample
    bool failed = false;

    // The model plus the floor's real time, in ms. On the serial line the floor waits out the
    // reads finding nothing in real time, as the road does, in place of the model's price.
    double modelMs(Transport transport) const {
        const double waited = transport == Transport::kSerial
                                      ? model.emptyReads * fz::bench::emptyReadMs(transport)
                                      : 0;
        return model.costMs(transport) - waited;
    }
    double referenceMs(Transport transport) const {
        return modelMs(transport) + floor.percentile(50) / 1e6;
    }
};

void runRoad(benchmark::State& state, UpdateRig& rig, RoadCase& road) {
    Cost sum;
    double floorSum = 0;
    for (auto _ : state) {
        rig.enterBootloader();
        int result = 0;
        const Cost cost = rig.measure([&] { result = road.call(rig); });
        if (result != 1 || (road.check && !road.check(rig))) {
            road.failed = true;
            state.SkipWithError((road.name + " failed").c_str());
            return;
        }
        state.SetIterationTime(cost.totalMs() / 1000);
        road.samples.add(static_cast<int64_t>(cost.totalMs() * 1e6));
        rig.enterBootloader();
        try {
            const double floorMs = rig.floorMs(road.model.emptyReads);
            road.floor.add(static_cast<int64_t>(floorMs * 1e6));
            floorSum += floorMs;
        } catch (const std::exception& e) {
            road.failed = true;
            state.SkipWithError((road.name + ": " + e.what()).c_str());
            return;
        }
        sum.pausesMs += cost.pausesMs;
        sum.realMs += cost.realMs;
        sum.lineMs += cost.lineMs;
        sum.lineBytes += cost.lineBytes;
    }
    // Where the time went, per iteration.
    const auto average = [](double total) {
        return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    };
    state.counters["pauses_ms"] = average(sum.pausesMs);
    state.counters["real_ms"] = average(sum.realMs);
    state.counters["line_ms"] = average(sum.lineMs);
    state.counters["line_bytes"] = average(static_cast<double>(sum.lineBytes));
    state.counters["floor_ms"] = average(floorSum);
}

// The reference's two parts: the road by definition and the line's floor.
void printReference(const RoadCase& road, Transport transport) {
    if (road.floor.size() == 0) return;
    printf("reference: %s: %.1f ms = model %.1f ms + line floor %.1f ms (real, median of %zu)\n",
           road.name.c_str(), road.referenceMs(transport), road.modelMs(transport),
           road.floor.percentile(50) / 1e6, road.floor.size());
}

// The road by definition, to read beside the counters of the measured one.
void printModel(const RoadCase& road, Transport transport) {
    const Road& m = road.model;
    printf("model: %s: %.1f ms = line %.1f ms (%llu bytes) + pauses %.0f ms + %d reads finding "
           "nothing (%.0f ms each)\n",
           road.name.c_str(), m.costMs(transport),
           fz::bench::lineTimeMs(transport, m.lineBytes(transport)),
           static_cast<unsigned long long>(m.lineBytes(transport)), m.pausesMs, m.emptyReads,
           fz::bench::emptyReadMs(transport));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (strcmp(argv[1], "serial") != 0 && strcmp(argv[1], "spi") != 0)) {
        fprintf(stderr, "usage: %s serial|spi [benchmark options]\n", argv[0]);
        return 2;
    }
    const Transport transport =
            strcmp(argv[1], "serial") == 0 ? Transport::kSerial : Transport::kSpi;
    const std::string prefix = std::string("updater ") + argv[1] + ": ";
    const auto fileSize = static_cast<uint32_t>(cvtest::bench::scaled(256 * 1024, 8 * 1024));
    std::vector<uint8_t> file = applicationFile(fileSize);
    const auto times = [](int full) { return static_cast<int>(cvtest::bench::scaled(full, 1)); };

    UpdateRig rig(transport);
    std::vector<RoadCase> roads;
    roads.push_back({prefix + "flood",
                     fz::bench::floodRoad(),
                     times(5),
                     [](UpdateRig& r) { return r.session().TryBootloaderFlooding(); },
                     nullptr,
                     {},
                     {}});
    roads.push_back({prefix + "application " + std::to_string(fileSize / 1024) + " KiB",
                     fz::bench::transferRoad(fileSize),
                     times(3),
                     [&file](UpdateRig& r) {
                         return r.session().TransferFile(file.data(), static_cast<int>(file.size()),
                                                         kApplicationFile);
                     },
                     [&file](UpdateRig& r) { return r.image(kApplicationFile) == file; },
                     {},
                     {}});
    roads.push_back({prefix + "execute",
                     fz::bench::executeRoad(),
                     times(15), // a 100 ms road: more samples against scheduling noise
                     [](UpdateRig& r) { return r.session().ExecuteFile(kUpdaterFile); },
                     nullptr,
                     {},
                     {}});
    for (RoadCase& road : roads) {
        printModel(road, transport);
        benchmark::RegisterBenchmark(
                road.name.c_str(),
                [&rig, &road](benchmark::State& state) { runRoad(state, rig, road); })
                ->UseManualTime()
                ->Iterations(road.iterations)
                ->Unit(benchmark::kMillisecond);
    }
    argv[1] = argv[0];
    cvtest::bench::runBenchmarks(argc - 1, argv + 1);

    int status = 0;
    for (const RoadCase& road : roads) {
        if (road.failed || road.samples.size() == 0) {
            status = 1;
            continue;
        }
        printReference(road, transport);
        cvtest::bench::report({road.name, road.samples.percentile(50) / 1e6,
                               road.referenceMs(transport), "ms", cvtest::bench::Goal::RatioAtMost,
                               kTarget});
    }
    return status;
}
