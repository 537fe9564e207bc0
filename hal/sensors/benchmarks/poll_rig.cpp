/*
 * Measures how long a sample written to a fake input device takes to come out of the sensors
 * module's poll, compared with a bare reader of the same device. A reader thread pinned to its own
 * CPU drains both clients; send writes one sample, waits on a condition variable until the reader
 * reports an arrival time, and subtracts the send time. road sends two samples, timing the module
 * side on the odd one and the bare side on the even one. stop ends the reader with a flush marker
 * and a hang-up.
 */
#include "poll_rig.h"

#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <hardware/hardware.h>

#include "cv/device_io.h"
#include "cvtest/bench.h"
#include "cvtest/hw_modules.h"

namespace sensorsbench {

namespace {

// Passed as the flush handle; the flush-complete event carries it back, which tells moduleSample
// to stop.
constexpr int kFlushMarker = 0x5eed;
// How long send waits for an arrival before it reports failure.
constexpr auto kRoadTimeout = std::chrono::seconds(5);

// The table findBuild searches by name; the constructor creates each build's attribute files
// empty.
const Build kBuilds[] = {
        {"LSM6DS3",
         "LSM6DS3.vega",
         "ST LSM6DS3 Accelerometer Sensor",
         {"accel/enable", "accel/polling_rate", "accel/scale"},
         0,
         false},
        {"LSM9DS1",
         "LSM9DS1.vega",
         "lsm9ds1_mag",
         {"device/enable_device", "device/pollrate_ms", "device/range"},
         1,
         true},
};

} // namespace

const Build* findBuild(const char* name) {
    for (const Build& build : kBuilds) {
        if (strcmp(build.name, name) == 0) return &build;
    }
    return nullptr;
}

int64_t nowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Example: 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

PollRig::PollRig(const Build& build) : mBuild(build) {
    cvtest::linkStagedModules(mRoot);
    mRoot.setProperty("ro.hardware", build.hardware);
    mInput = cvtest::FakeInputDevice::create(mRoot, 0, build.inputName);
    for (int axis : {ABS_X, ABS_Y, ABS_Z})
        mInput->setAbs(axis, 0);
    for (const char* attribute : build.attributes)
        mRoot.write(mInput->sysfsPath() + attribute, "");
    // Opened before the module's client, the bare client gets every sample first: what the
    // module adds is not understated.
    mBareFd.reset(cv_open_device(mInput->devicePath().c_str(), O_RDONLY | O_CLOEXEC));
}

PollRig::~PollRig() {
    stop();
    // The reader is joined first, because it polls the device being closed.
    if (mDevice) mDevice->common.close(&mDevice->common);
}

bool PollRig::open() {
    const hw_module_t* module = nullptr;
    if (hw_get_module(SENSORS_HARDWARE_MODULE_ID, &module) != 0) return false;
    hw_device_t* device = nullptr;
    if (module->methods->open(module, SENSORS_HARDWARE_POLL, &device) != 0) return false;
    mDevice = reinterpret_cast<sensors_poll_device_1_t*>(device);
    // Also fails when the bare client's descriptor could not be opened in the constructor.
    return mBareFd >= 0 && mDevice->activate(&mDevice->v0, mBuild.handle, 1) == 0;
}

bool PollRig::start() {
    const cvtest::bench::CpuPair cpus = cvtest::bench::cpuPair();
    // The calling thread becomes the sender on one CPU; the reader pins itself to the other.
    if (!cvtest::bench::pinThread(0, cpus.sender)) return false;
    mReader = std::thread([this, cpus] { readLoop(cpus.receiver); });
    mReaderPthread = mReader.native_handle();
    std::unique_lock<std::mutex> lock(mMutex);
    // Waits for readLoop to store 1 or 0 in mPlaced; 0 means the reader could not pin and has
    // already returned.
    mArrived.wait(lock, [this] { return mPlaced >= 0; });
    return mPlaced == 1;
}

std::string PollRig::sample(int k) const {
    // A field turning on a circle, so that the magnetometer's calibration works on new data.
    const double angle = k * 0.1;
    const auto x = static_cast<int32_t>(400000 * std::cos(angle));
    const auto y = static_cast<int32_t>(400000 * std::sin(angle));
    const std::vector<input_event> records =
            mBuild.absProtocol
                    ? cvtest::FakeInputDevice::absSample(x, y, 100000, k / 1000, k % 1000)
                    : cvtest::FakeInputDevice::motionSample(x, y, 1000000, 0,
                                                            static_cast<uint32_t>(k));
    return {reinterpret_cast<const char*>(records.data()), records.size() * sizeof(input_event)};
}

bool PollRig::road(int k, int64_t* moduleNs, int64_t* bareNs) {
    // Sample 2k - 1 is timed at the module and sample 2k at the bare client; for k = 3 these are
    // samples 5 and 6.
    return send(2 * k - 1, moduleNs) && send(2 * k, bareNs);
}

bool PollRig::send(int k, int64_t* ns) {
    const std::string bytes = sample(k);
    std::unique_lock<std::mutex> lock(mMutex);
    // Cleared before the write so that an arrival from an earlier sample cannot satisfy the wait.
    mArrivedAt = -1;
    // Unlocked during the write so that the reader can record an arrival without waiting for this
    // thread.
    lock.unlock();
    const int64_t sent = nowNs();
    mInput->sendBytes(bytes);
    lock.lock();
    if (!mArrived.wait_for(lock, kRoadTimeout, [this] { return mArrivedAt >= 0; })) return false;
    *ns = mArrivedAt - sent;
    return true;
}

void PollRig::arrived(int64_t at) {
    std::lock_guard<std::mutex> lock(mMutex);
    mArrivedAt = at;
    mArrived.notify_one();
}

void PollRig::readLoop(int cpu) {
    const bool placed = cvtest::bench::pinThread(0, cpu);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Published under the lock, together with the reader's thread id, before start's wait is
        // woken.
        mPlaced = placed ? 1 : 0;
        mReaderTid = gettid();
        mArrived.notify_one();
    }
    if (!placed) return;
    int64_t at = 0;
    int64_t untimed = 0;
    // Odd samples are timed on the module's side, even ones on the bare side.
    for (;;) {
        // Both clients must take each sample before the next one is sent, so the untimed side is
        // drained too; the odd sample times the module side and the even one the bare side,
        // matching road.
        if (!moduleSample(&at) || !bareSample(&untimed)) return;
        arrived(at);
        if (!bareSample(&at) || !moduleSample(&untimed)) return;
        arrived(at);
    }
}

bool PollRig::moduleSample(int64_t* at) {
    sensors_event_t events[16];
    for (;;) {
        const int n = mDevice->poll(&mDevice->v0, events, 16);
        *at = nowNs();
        if (n < 0) return false;
        bool whole = false;
        for (int i = 0; i < n; ++i) {
            // The flush marker means stop was called, so the reader leaves.
            if (events[i].type == SENSOR_TYPE_META_DATA &&
                events[i].meta_data.sensor == kFlushMarker)
                return false;
            whole = whole || events[i].sensor == mBuild.handle;
        }
        // Batches without the build's handle, such as other sensors' events, are skipped and
        // polling goes on.
        if (whole) return true;
    }
}

bool PollRig::bareSample(int64_t* at) {
    input_event records[16];
    for (;;) {
        pollfd entry = {mBareFd.get(), POLLIN, 0};
        // Blocks with no timeout; stop's hang-up ends it with an end of file on read.
        if (::poll(&entry, 1, -1) < 0) return false;
        const ssize_t bytes = read(mBareFd.get(), records, sizeof(records));
        *at = nowNs();
        if (bytes <= 0) return false;
        for (size_t i = 0; i < static_cast<size_t>(bytes) / sizeof(input_event); ++i) {
            // An EV_SYN record ends one sample.
            if (records[i].type == EV_SYN) return true;
        }
    }
}

int64_t PollRig::pollThreadCpuNs() const {
    clockid_t clock;
    timespec used{};
    // CPU time the reader thread has used so far; -1 when the clock cannot be read.
    if (pthread_getcpuclockid(mReaderPthread, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return -1;
    return static_cast<int64_t>(used.tv_sec) * 1000000000 + used.tv_nsec;
}

int PollRig::threadsStartedSince(const std::vector<pid_t>& before) const {
    int started = 0;
    for (pid_t tid : cvtest::bench::threadIds()) {
        // Counts threads present now but not in before, leaving out the rig's own reader.
        if (tid != mReaderTid && std::find(before.begin(), before.end(), tid) == before.end())
            ++started;
    }
    return started;
}

void PollRig::stop() {
    // Does nothing when start never created the reader or stop has already joined it.
    if (!mReader.joinable()) return;
    // The flush wakes the module's poll with the marker and the hang-up ends the bare read,
    // whichever side the reader is blocked on.
    mDevice->flush(mDevice, kFlushMarker);
    mInput->hangUp(); // the bare client reads the end of the file
    mReader.join();
}

} // namespace sensorsbench
