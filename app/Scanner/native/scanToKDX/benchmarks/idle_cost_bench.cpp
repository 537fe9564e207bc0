// What the waiting threads of a unit cost while nothing arrives: the imager's hand-off thread
// (engine initialised and started, no frame requested or delivered), the SPI stub's three line
// watchers (no line changes) and both LED instances' time-out threads (no deadline pending).
// Every other thread of the process is counted too (the test camera service's delivery thread,
// libKDX's worker): a waiting thread costs no CPU time and is never woken.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "CKDXZirraSpiMobileStub.h"
#include "camera_unit.h"
#include "cvtest/bench.h"
#include "emulated_led.h"

namespace scantokdx::bench {
namespace {

namespace cb = cvtest::bench;

constexpr char kCvScan[] = "/sys/devices/platform/cv-scan/";
constexpr KDX_Scanengine_spi_control kInputLines[] = {KDX_SPI_READY_TO_SEND, KDX_SPI_GOOD_READ,
                                                      KDX_SPI_POWER_ON_CTRL};
constexpr const char* kLedNodes[] = {
        "/sys/devices/platform/hwactl/glowmark_en",
        "/sys/devices/platform/leds-gpio/leds/laser-green/brightness",
        "/sys/devices/platform/leds-gpio/leds/glowmark/brightness",
        "/sys/devices/platform/leds-gpio/leds/laser-red/brightness",
};

// The threads a step started, under a name for the report.
class Threads {
  public:
    template <typename Step>
    void started(const std::string& name, size_t expected, Step step) {
        const std::vector<pid_t> before = cb::threadIds();
        step();
        std::vector<pid_t> added;
        for (pid_t id : cb::threadIds()) {
            if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
        }
        if (added.size() < expected) {
            throw std::runtime_error(name + ": " + std::to_string(added.size()) + " of " +
                                     std::to_string(expected) + " threads started");
        }
        for (pid_t id : added)
            mNames[id] = name;
    }
    // Every thread but the caller's, named when a step started it.
    std::map<pid_t, std::string> all() const {
        std::map<pid_t, std::string> threads;
        for (pid_t id : cb::threadIds()) {
            if (id == gettid()) continue;
            const auto named = mNames.find(id);
            threads[id] = named != mNames.end() ? named->second : "other";
        }
        return threads;
    }

  private:
    std::map<pid_t, std::string> mNames;
};

// How long every thread must have been waiting, untouched, before the measure begins, and how
// long they are given to get there.
constexpr auto kQuiet = std::chrono::milliseconds(100);
constexpr auto kSettleLimit = std::chrono::seconds(10);

// Waits until every thread is waiting ('S') and has neither woken nor run over kQuiet. A thread
// just started may still be on its way to its wait long after the step that started it: an SPI
// line watcher first reads its node, and on a file system busy with other writes that read can
// sleep on the atime update; under load a thread may also wait its turn for a CPU. A thread
// that never settles (one woken by a timer, say) is measured as it is after kSettleLimit.
void settle(const Threads& threads) {
    const auto limit = std::chrono::steady_clock::now() + kSettleLimit;
    for (;;) {
        const std::map<pid_t, std::string> all = threads.all();
        std::map<pid_t, cb::ThreadCost> before;
        for (const auto& [id, name] : all)
            before[id] = cb::threadCost(id);
        std::this_thread::sleep_for(kQuiet);
        bool quiet = true;
        for (const auto& [id, name] : all) {
            const cb::ThreadCost after = cb::threadCost(id);
            quiet = quiet && before[id].state == 'S' && after.state == 'S' &&
                    after.wakeUps == before[id].wakeUps && after.ticks == before[id].ticks;
        }
        if (quiet) return;
        if (std::chrono::steady_clock::now() > limit) {
            printf("the threads did not settle: measured as they are\n");
            return;
        }
    }
}

struct Idle {
    int64_t ticks = 0;
    int64_t wakeUps = 0;
};

void idle(benchmark::State& state, const Threads* threads, int64_t ms, Idle* total) {
    for (auto _ : state) {
        const std::map<pid_t, std::string> all = threads->all();
        std::map<pid_t, cb::ThreadCost> before;
        for (const auto& [id, name] : all)
            before[id] = cb::threadCost(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        for (const auto& [id, name] : all) {
            const cb::ThreadCost after = cb::threadCost(id);
            if (after.ticks < 0) throw std::runtime_error(name + " thread ended");
            const Idle cost{after.ticks - before[id].ticks, after.wakeUps - before[id].wakeUps};
            printf("thread %d (%s): %lld ticks, %lld wake-ups\n", static_cast<int>(id),
                   name.c_str(), static_cast<long long>(cost.ticks),
                   static_cast<long long>(cost.wakeUps));
            total->ticks += cost.ticks;
            total->wakeUps += cost.wakeUps;
        }
        state.SetIterationTime(static_cast<double>(ms) / 1e3);
    }
    state.counters["ticks"] = static_cast<double>(total->ticks);
    state.counters["wake_ups"] = static_cast<double>(total->wakeUps);
}

int run(int argc, char** argv) {
    cb::logToMemory();
    Threads threads;

    // The imager engine, initialised and started; no frame is asked for.
    std::unique_ptr<CameraUnit> camera;
    threads.started("camera unit: hand-off, camera service, libKDX", 3, [&] {
        camera = std::make_unique<CameraUnit>(6, "640x480,752x480", 752, 480, nullptr);
        camera->start();
    });

    // The SPI stub with a client on each input line; no line changes.
    cvtest::DeviceRoot& root = camera->root;
    root.write("/dev/spidev2.0", "");
    for (const char* name : {"power_enable", "scan_enable", "laser_enable", "ready", "good_read",
                             "power_on_control"}) {
        root.write(std::string(kCvScan) + name, "0\n");
    }
    std::unique_ptr<CKDXZirraSpiMobileStub> spi;
    cvtest::kdx::RecordingIoClient clients[3];
    threads.started("SPI line watcher", 3, [&] {
        spi = std::make_unique<CKDXZirraSpiMobileStub>();
        for (int i = 0; i < 3; ++i)
            spi->GetIOHandler(kInputLines[i])->RegisterStatusChangedClient(&clients[i]);
    });

    // Both LED instances, each LED set steadily: no deadline is pending.
    for (const char* node : kLedNodes)
        root.write(node, "0\n");
    threads.started("LED time-out", 2, [] {
        native_emulated_set_led(0, 0);
        native_emulated_set_led_lyra(0, 0);
    });

    // Whatever the threads do once started is over before the measure begins.
    settle(threads);
    const int64_t ms = cb::scaled(2000, 200);
    Idle total;
    benchmark::RegisterBenchmark("idle", idle, &threads, ms, &total)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    cb::runBenchmarks(argc, argv);

    cb::report({"idle cost", static_cast<double>(total.ticks), 0, "ticks", cb::Goal::AtMost, 0});
    cb::report({"idle wake-ups", static_cast<double>(total.wakeUps), 0, "wake-ups",
                cb::Goal::AtMost, 0});
    for (auto& client : clients) {
        if (!client.reports().empty()) throw std::runtime_error("a line changed");
    }
    spi.reset();
    return 0;
}

} // namespace
} // namespace scantokdx::bench

int main(int argc, char** argv) {
    return scantokdx::bench::run(argc, argv);
}
