// The bootloader session's roads on one transport (argument "serial" or "spi"): flooding the
// bootloader, a 256 KiB application file, Execute. A road's line bytes and pauses are the
// session's by definition: the bytes that crossed the engine's line (both ways, so that a stray
// byte and what the engine answers to it count) and the virtual clock's advance are judged
// exactly against the road priced from the frame layouts and the session's steps
// (line_model.h), in every sample. What remains is the updater's own real time, next to the
// line's floor (line_floor.h, spi_floor.h), the same exchange made again with no updater code,
// measured in turn with each sample: judged as the median of the samples' real time over their
// floor's.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>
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
    // The median of the samples' real time over their floor's, at most; set from runs beside a
    // parallel build (README).
    double realTarget;
    std::function<int(UpdateRig&)> call;   // measured; answers the session's result
    std::function<bool(UpdateRig&)> check; // after the call, not measured
    std::vector<Cost> costs;               // one per sample
    std::vector<double> floorMs;           // real ms of the line's floor, one per sample
    bool failed = false;

    // The virtual clock's advance by definition: the session's pauses and, on SPI, the ready
    // wait of each read finding nothing (the UART's waits in real time).
    double pausesMs(Transport transport) const {
        return model.pausesMs + (transport == Transport::kSpi
                                         ? model.emptyReads * fz::bench::emptyReadMs(transport)
                                         : 0);
    }
    // Of `value(cost)` over the samples, the one farthest from `expected`.
    template <class F>
    double farthest(double expected, F value) const {
        double found = value(costs.front());
        for (const Cost& cost : costs) {
            if (std::fabs(value(cost) - expected) > std::fabs(found - expected))
                found = value(cost);
        }
        return found;
    }
    // Each sample's real time over its floor's, ascending.
    std::vector<double> realRatios() const {
        std::vector<double> ratios;
        for (size_t i = 0; i < costs.size(); ++i)
            ratios.push_back(costs[i].realMs / floorMs[i]);
        std::sort(ratios.begin(), ratios.end());
        return ratios;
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
        rig.enterBootloader();
        try {
            const double floorMs = rig.floorMs(road.model.emptyReads);
            road.costs.push_back(cost);
            road.floorMs.push_back(floorMs);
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

// The real times and their ratios.
void printReal(const RoadCase& road) {
    const std::vector<double> ratios = road.realRatios();
    double real = 0;
    double floor = 0;
    for (size_t i = 0; i < road.costs.size(); ++i) {
        real += road.costs[i].realMs;
        floor += road.floorMs[i];
    }
    const auto n = static_cast<double>(ratios.size());
    printf("real: %s: %.1f ms a sample, line floor %.1f ms; real over floor in %zu samples: %.3f "
           "to %.3f, median %.3f\n",
           road.name.c_str(), real / n, floor / n, ratios.size(), ratios.front(), ratios.back(),
           ratios[ratios.size() / 2]);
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
    const bool serial = transport == Transport::kSerial;
    // Samples in full mode on the serial line and on SPI: a serial sample costs real seconds of
    // line, an SPI one milliseconds.
    const auto times = [serial](int onSerial, int onSpi) {
        return static_cast<int>(cvtest::bench::scaled(serial ? onSerial : onSpi, 1));
    };

    UpdateRig rig(transport);
    std::vector<RoadCase> roads;
    roads.push_back({prefix + "flood",
                     fz::bench::floodRoad(),
                     times(15, 21),
                     serial ? 1.15 : 1.5,
                     [](UpdateRig& r) { return r.session().TryBootloaderFlooding(); },
                     nullptr,
                     {},
                     {}});
    roads.push_back({prefix + "application " + std::to_string(fileSize / 1024) + " KiB",
                     fz::bench::transferRoad(fileSize),
                     times(11, 15),
                     serial ? 1.15 : 1.2,
                     [&file](UpdateRig& r) {
                         return r.session().TransferFile(file.data(), static_cast<int>(file.size()),
                                                         kApplicationFile);
                     },
                     [&file](UpdateRig& r) { return r.image(kApplicationFile) == file; },
                     {},
                     {}});
    roads.push_back({prefix + "execute",
                     fz::bench::executeRoad(),
                     times(15, 101),
                     serial ? 1.03 : 1.4,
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
    namespace cb = cvtest::bench;
    for (const RoadCase& road : roads) {
        if (road.failed || road.costs.empty()) {
            status = 1;
            continue;
        }
        printReal(road);
        const double bytes = static_cast<double>(road.model.lineBytes(transport));
        cb::report({road.name + " line bytes",
                    road.farthest(bytes,
                                  [](const Cost& c) { return static_cast<double>(c.lineBytes); }),
                    bytes, "bytes", cb::Goal::Exactly, 0});
        const double pauses = road.pausesMs(transport);
        cb::report({road.name + " pauses",
                    road.farthest(pauses, [](const Cost& c) { return c.pausesMs; }), pauses, "ms",
                    cb::Goal::Exactly, 0});
        const std::vector<double> ratios = road.realRatios();
        cb::report({road.name + " real time over the floor's (median of " +
                            std::to_string(ratios.size()) + ")",
                    ratios[ratios.size() / 2], 0, "x", cb::Goal::AtMost, road.realTarget});
    }
    return status;
}
