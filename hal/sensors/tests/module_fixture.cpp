/*
 * Prepares and drives the sensors HAL module for the tests. buildTree() lays out a root with the
 * staged modules, a hardware property, an alarm clock, the build's input devices and fifos that
 * capture attribute writes. openDevice() then loads the module through hw_get_module and opens its
 * poll device. SetUp runs these in that order and then discards whatever opening wrote or emitted,
 * so each test starts empty. Helpers read captured writes (take, takeAll) and collect events:
 * drain() polls until a flush marker returns, and pollAtOnce() checks that one call neither blocks
 * nor writes past its count.
 */
#include "module_fixture.h"

#include <hardware/hardware.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "cvtest/hw_modules.h"

namespace sensorstest {

// The attribute is appended as given, so it carries its own subfolder, e.g. "device/range".
std::string attributePath(const cvtest::FakeInputDevice& device, const std::string& attribute) {
    return device.sysfsPath() + attribute;
}

// Concatenates the parts in order; an empty list gives an empty vector.
std::vector<input_event> join(std::initializer_list<std::vector<input_event>> parts) {
    std::vector<input_event> records;
    for (const auto& part : parts)
        records.insert(records.end(), part.begin(), part.end());
    return records;
}

// Reads actual[0..2], so actual must hold at least three floats.
void expectVector(const float* actual, float x, float y, float z, float tolerance) {
    EXPECT_NEAR(x, actual[0], tolerance);
    EXPECT_NEAR(y, actual[1], tolerance);
    EXPECT_NEAR(z, actual[2], tolerance);
}

ModuleFixture::ModuleFixture(const ModuleBuild& build) : mBuild(build) {}

void ModuleFixture::SetUp() {
    buildTree();
    openDevice();
    // ASSERT in openDevice() returns only from that method, so SetUp must check and stop here
    // itself.
    if (HasFatalFailure()) return;
    mOpenWrites = takeAll();
    mOpenEvents = drain();
}

void ModuleFixture::TearDown() {
    closeDevice();
}

void ModuleFixture::buildTree() {
    cvtest::linkStagedModules(mRoot);
    mRoot.setProperty("ro.hardware", mBuild.hardware);
    mAlarm = cvtest::FakeAlarm::create(mRoot);
    // The alarm clock starts at kAlarmNs for every build.
    mAlarm->setElapsedRealtime(kAlarmNs);
    for (const InputRow& row : mBuild.inputs) {
        auto device = cvtest::FakeInputDevice::create(mRoot, row.device, row.name);
        for (const char* attribute : row.attributes)
            addFifo(attributePath(*device, attribute));
        // Each device's attribute fifos exist before openDevice(), so the module's writes to them
        // from the start are captured.
        mInputs[row.device] = device;
    }
    for (const AbsState& state : mBuild.states)
        input(state.device).setAbs(state.axis, state.value);
    for (const std::string& path : mBuild.fifos)
        addFifo(path);
}

void ModuleFixture::addFifo(const std::string& path) {
    mRoot.makeFifo(path);
    // Keyed by path; a second fifo at the same path replaces the earlier capture.
    mFifos[path] = std::make_unique<cvtest::FifoCapture>(mRoot, path);
}

void ModuleFixture::openDevice() {
    const hw_module_t* module = nullptr;
    ASSERT_EQ(0, hw_get_module(SENSORS_HARDWARE_MODULE_ID, &module));
    // The module struct begins with hw_module_t, so the pointer is reused as sensors_module_t.
    mModule = reinterpret_cast<sensors_module_t*>(const_cast<hw_module_t*>(module));
    hw_device_t* device = nullptr;
    ASSERT_EQ(0, module->methods->open(module, SENSORS_HARDWARE_POLL, &device));
    mDevice = reinterpret_cast<sensors_poll_device_1_t*>(device);
}

void ModuleFixture::closeDevice() {
    if (mDevice) mDevice->common.close(&mDevice->common);
    // Cleared so that TearDown, after a test closed the device itself, does not close it again.
    mDevice = nullptr;
}

std::string ModuleFixture::take(int device, const std::string& attribute) {
    return takePath(attributePath(input(device), attribute));
}

std::string ModuleFixture::takePath(const std::string& path) {
    // at() throws for a path that has no fifo, rather than creating an entry.
    return mFifos.at(path)->take();
}

std::map<std::string, std::string> ModuleFixture::takeAll() {
    std::map<std::string, std::string> written;
    for (auto& [path, fifo] : mFifos) {
        std::string data = fifo->take();
        // Paths with nothing written are left out, so an empty map means no writes at all.
        if (!data.empty()) written[path] = data;
    }
    return written;
}

std::vector<sensors_event_t> ModuleFixture::drain(int capacity) {
    // The flush marker is queued after everything pending, so reaching it means every earlier
    // event was collected.
    EXPECT_EQ(0, flush(kMarker));
    std::vector<sensors_event_t> events;
    bool markerSeen = false;
    while (!markerSeen) {
        std::vector<sensors_event_t> buffer(static_cast<size_t>(capacity));
        const int n = poll(buffer.data(), capacity);
        EXPECT_GE(n, 0);
        // A failing poll() would never return the marker, so the loop stops to avoid spinning.
        if (n < 0) break;
        for (int i = 0; i < n; ++i) {
            const sensors_event_t& event = buffer[static_cast<size_t>(i)];
            // Only the marker's metadata event is dropped; all other events, metadata included,
            // are returned.
            if (event.type == SENSOR_TYPE_META_DATA && event.meta_data.sensor == kMarker) {
                markerSeen = true;
            } else {
                events.push_back(event);
            }
        }
    }
    return events;
}

std::vector<sensors_event_t> ModuleFixture::pollAtOnce(int count) {
    // One record more than the call may fill, which must stay as it is.
    std::vector<sensors_event_t> events(static_cast<size_t>(count) + 1);
    sensors_event_t& past = events.back();
    // The extra record is filled with a byte pattern so that any write into it shows; with count 1
    // the vector holds two records and only the first may change.
    memset(&past, 0xa5, sizeof(past));
    const sensors_event_t untouched = past;
    auto call = std::async(std::launch::async, [&] { return poll(events.data(), count); });
    if (call.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "poll() waited for new input";
        // Flushing makes the blocked poll() return, so that get() below does not hang.
        flush(kMarker);
    }
    const int n = call.get();
    EXPECT_GE(n, 0);
    EXPECT_LE(n, count);
    EXPECT_EQ(0, memcmp(&untouched, &past, sizeof(past))) << "written past the count";
    // A negative result gives an empty vector, and more than count is cut back to count.
    events.resize(static_cast<size_t>(n < 0 ? 0 : std::min(n, count)));
    return events;
}

} // namespace sensorstest
