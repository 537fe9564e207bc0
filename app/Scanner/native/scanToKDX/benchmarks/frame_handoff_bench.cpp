// A scan's frame hand-off against its physical floor, at one frame size per run (the engine's
// size is settled once per process): from the imager's camera callback being entered to the
// notification reaching libKDX, through the staged libimagerport2.so and the camera stub, with
// libKDX asking for the frame again in each notification; and the frames per second the road
// sustains when the camera delivers them as fast as they are taken. Each figure is measured
// against the floor (floor.h), interleaved with the road in the same run. A hand-off runs on the
// camera's thread alone, so its floor runs there too, woken for it as for a frame, and copies
// into the buffer libKDX asked for. Frames back to back also wake the thread that asks for the
// next: the road's two threads and the floor's two are kept on the same two CPUs, one each, so that
// road and floor are compared placed alike (cvtest::bench::cpuPair).
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "camera_unit.h"
#include "cvtest/bench.h"
#include "floor.h"

namespace scantokdx::bench {
namespace {

namespace cb = cvtest::bench;

struct FrameSize {
    const char* name;
    int width;
    int height;
    int readerType; // a unit whose engine runs at this size
    const char* offered;
};

constexpr FrameSize kSizes[] = {
        {"1280x960", 1280, 960, 10, "640x480,1280x960"},
        {"640x480", 640, 480, 6, "640x480,752x480"},
};

// Frames dropped in a row (none requested yet) before the road counts as stuck.
constexpr int kMaxDropsInARow = 100000;

// libKDX's side: stamps each notification and asks for the same buffer again at once.
class Client : public IKDX_CameraNotifyClient {
  public:
    void FrameNotify(IKDX_I2CInterface*) override {
        notifiedNs.store(steadyNs(), std::memory_order_relaxed);
        notified.fetch_add(1, std::memory_order_release);
        camera->CI_AcquireFrame(buffer);
    }

    IKDX_CameraInterface* camera = nullptr;
    void* buffer = nullptr;
    std::atomic<int64_t> notifiedNs{0};
    std::atomic<int> notified{0};
};

// Frames through the road while the hand-off thread is looked for: it wakes once for each, the
// last time after the frame's notification, and is given this long to do so.
constexpr int kFramesToFindHandOff = 20;
constexpr int64_t kHandOffSettleNs = 5000000000;

// The road and its floor, each with its sending thread on `cpus.sender` and its receiving thread
// on `cpus.receiver`. The road's sender is the camera's thread, which copies the frame and
// notifies libKDX; its receiver the engine access's hand-off thread, woken by libKDX's request
// for the next frame, which it puts in place. The floor sends on the calling thread.
struct Road {
    Road(const FrameSize& size, const cb::CpuPair& cpus)
        : frame(cvtest::frameMemory(cvtest::nv21Frame(size.width, size.height))),
          bytes(static_cast<size_t>(size.width) * static_cast<size_t>(size.height)),
          unit(size.readerType, size.offered, size.width, size.height, &client),
          floor(frame->pointer(), bytes, cpus.receiver) {
        client.camera = unit.camera;
        client.buffer = unit.buffers.at(0);
        unit.start();
        cvtest::kdx::runOnWorker([&] { unit.camera->CI_AcquireFrame(client.buffer); });
        bool cameraPlaced = false;
        pid_t cameraThread = 0;
        unit.cameras.streamPreviewFrames(kCamera, frame, [&] {
            cameraThread = gettid();
            cameraPlaced = cb::pinThread(0, cpus.sender);
            return false; // no frame: this only reaches the camera's thread
        });
        const bool callerPlaced = cb::pinThread(0, cpus.sender);
        const bool handOffPlaced = cb::pinThread(handOffThread(cameraThread), cpus.receiver);
        if (!cameraPlaced || !callerPlaced || !handOffPlaced || !floor.placed())
            throw std::runtime_error("the threads cannot be kept on their CPUs");
    }

    // The one thread besides the caller's and the camera's that wakes for every frame taken. The
    // request that the last notification made may still be on its way to that thread: the
    // threads' wake-ups are read until one has woken for every frame.
    pid_t handOffThread(pid_t cameraThread) {
        std::vector<std::pair<pid_t, cb::ThreadCost>> before;
        for (pid_t tid : cb::threadIds()) {
            if (tid != gettid() && tid != cameraThread)
                before.emplace_back(tid, cb::threadCost(tid));
        }
        for (int i = 0; i < kFramesToFindHandOff; ++i)
            handOff();
        const int64_t deadline = steadyNs() + kHandOffSettleNs;
        for (;;) {
            std::vector<pid_t> found;
            for (const auto& [tid, cost] : before) {
                if (cb::threadCost(tid).wakeUps - cost.wakeUps >= kFramesToFindHandOff)
                    found.push_back(tid);
            }
            if (found.size() > 1) throw std::runtime_error("two threads wake for every frame");
            if (found.size() == 1) return found[0];
            if (steadyNs() > deadline)
                throw std::runtime_error("no hand-off thread wakes for the frames");
            usleep(1000);
        }
    }

    // One frame through the road: ns from the callback's entry to the notification.
    int64_t handOff() {
        for (int drops = 0; drops < kMaxDropsInARow; ++drops) {
            const int before = client.notified.load(std::memory_order_acquire);
            int64_t enteredNs = 0;
            if (!unit.cameras.sendPreviewFrame(kCamera, frame, &enteredNs))
                throw std::runtime_error("the camera delivered no frame");
            if (client.notified.load(std::memory_order_acquire) != before)
                return client.notifiedNs.load(std::memory_order_relaxed) - enteredNs;
        }
        throw std::runtime_error("no frame was taken");
    }

    // One hand-off of the floor, made on the camera's thread as the road's are: woken for a
    // delivery by the test camera service, on the same CPU. Answers its ns.
    int64_t floorHandOff() {
        int64_t ns = -1;
        unit.cameras.streamPreviewFrames(kCamera, frame, [&] {
            ns = floor.handOff(client.buffer);
            return false; // no frame: the floor stands in for it
        });
        if (ns < 0) throw std::runtime_error("the camera's thread took no job");
        return ns;
    }

    // Frames back to back until `count` were taken; answers the seconds it took, timed on the
    // camera's thread from the first frame on (handing the stream to that thread is the test
    // service's, not the road's).
    double stream(int count) {
        const int target = client.notified + count;
        int64_t start = 0;
        int64_t end = 0;
        delivered += unit.cameras.streamPreviewFrames(kCamera, frame, [&] {
            if (start == 0) start = steadyNs();
            if (client.notified < target) return true;
            end = steadyNs();
            return false;
        });
        return static_cast<double>(end - start) / 1e9;
    }

    const android::sp<android::IMemory> frame;
    const size_t bytes;
    Client client;
    CameraUnit unit;
    Floor floor;
    cb::Samples road;
    cb::Samples reference;
    cb::Samples roadRounds; // ns per frame taken, one per round
    cb::Samples floorRounds;
    int64_t delivered = 0; // frames the camera sent while streaming
};

int64_t minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void handOff(benchmark::State& state, Road* road) {
    const int64_t faults = minorFaults();
    for (auto _ : state) {
        const int64_t ns = road->handOff();
        road->road.add(ns);
        road->reference.add(road->floorHandOff());
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
    state.counters["floor_p50_us"] = road->reference.percentile(50) / 1e3;
    // Page faults of the road and the floor together; none belongs in a frame's hand-off.
    state.counters["faults_per_frame"] = benchmark::Counter(
            static_cast<double>(minorFaults() - faults), benchmark::Counter::kAvgIterations);
}

// Rounds of frames back to back, road and floor in turn; each round gives the ns per frame taken.
void throughput(benchmark::State& state, Road* road, int rounds, int perRound) {
    for (auto _ : state) {
        double seconds = 0;
        for (int i = 0; i < rounds; ++i) {
            const double roadSeconds = road->stream(perRound);
            seconds += roadSeconds;
            road->roadRounds.add(static_cast<int64_t>(roadSeconds * 1e9 / perRound));
            road->floorRounds.add(
                    static_cast<int64_t>(road->floor.stream(perRound) * 1e9 / perRound));
        }
        state.SetIterationTime(seconds);
    }
    state.counters["frames_per_s"] = 1e9 / road->roadRounds.percentile(50);
    // Frames the camera sent per frame taken: the others found no request in place.
    state.counters["sent_per_taken"] =
            static_cast<double>(road->delivered) / static_cast<double>(rounds * perRound);
}

const FrameSize& sizeNamed(const char* name) {
    for (const FrameSize& size : kSizes) {
        if (strcmp(size.name, name) == 0) return size;
    }
    throw std::invalid_argument(std::string("unknown frame size ") + name);
}

int run(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s <frame size: 1280x960 | 640x480> [benchmark options]\n",
                argv[0]);
        return 2;
    }
    const FrameSize& size = sizeNamed(argv[1]);
    argv[1] = argv[0];
    cb::logToMemory();
    const cb::CpuPair cpus = cb::cpuPair();
    printf("threads: sending on CPU %d, receiving on CPU %d\n", cpus.sender, cpus.receiver);
    Road road(size, cpus);

    const int64_t frames = cb::scaled(20000, 30);
    road.road.reserve(static_cast<size_t>(frames));
    road.reference.reserve(static_cast<size_t>(frames));
    const int rounds = static_cast<int>(cb::scaled(500, 2));
    const int perRound = static_cast<int>(cb::scaled(20, 15));
    benchmark::RegisterBenchmark((std::string("throughput/") + size.name).c_str(), throughput,
                                 &road, rounds, perRound)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("hand-off/") + size.name).c_str(), handOff, &road)
            ->Iterations(frames)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    cb::runBenchmarks(argc - 1, argv + 1);

    const std::string at = std::string(" ") + size.name;
    cb::report({"hand-off p50" + at, road.road.percentile(50) / 1e3,
                road.reference.percentile(50) / 1e3, "us", cb::Goal::RatioAtMost, 1.5});
    cb::report({"hand-off p99" + at, road.road.percentile(99) / 1e3,
                road.reference.percentile(99) / 1e3, "us", cb::Goal::RatioAtMost, 2});
    cb::report({"hand-off throughput" + at, 1e9 / road.roadRounds.percentile(50),
                1e9 / road.floorRounds.percentile(50), "frames/s", cb::Goal::RatioAtLeast, 0.8});
    return 0;
}

} // namespace
} // namespace scantokdx::bench

int main(int argc, char** argv) {
    return scantokdx::bench::run(argc, argv);
}
