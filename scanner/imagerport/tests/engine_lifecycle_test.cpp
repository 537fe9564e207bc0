// The engine's life cycle through its function table, on the fake camera service and the
// recording power module.
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "camera_context.h"
#include "engine.h"
#include "engine_test_support.h"
#include "frame_pool.h"

using cvtest::LogLine;
using cvtest::nv21Frame;
using testing::ElementsAre;
using testing::Pair;

namespace imagertest {
namespace {

// Number of times the registered frame callback ran; the tests compare it against exact totals.
std::atomic<int> gFrames{0};
// Set by frameCheckingLock: true when the probe thread had not got past frameRequested() after the
// 20 ms wait, which the test takes as the context's mutex being held by the caller of the
// callback.
std::atomic<bool> gLockHeldInCallback{false};
// Thread on which the callback last ran; the test compares it with its own thread to show that
// frames are delivered from another thread.
std::thread::id gCallbackThread;
// Started inside frameCheckingLock. It must be joined before it is assigned again or destroyed,
// because a joinable std::thread calls std::terminate in either case.
std::thread gProbe; // joined by the test

void countFrame() {
    ++gFrames;
}

// Checks from another thread that the context's mutex is held while the callback runs.
void frameCheckingLock() {
    // Recorded first, so the id is known even if the probe check below takes longer than expected.
    gCallbackThread = std::this_thread::get_id();
    // A function-local static, so the capture-less probe lambda can reach it; it is reset on each
    // call so an earlier run cannot count as this run's result.
    static std::atomic<bool> probeDone;
    probeDone = false;
    // The probe calls frameRequested(), which is expected to block on the context's mutex for as
    // long as the code that invoked this callback holds it.
    gProbe = std::thread([] {
        camera->frameRequested();
        probeDone = true;
    });
    // Real time, not the virtual clock: the probe runs on an ordinary thread and needs actual time
    // to either finish or stay blocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // probeDone still false means the probe could not get past the mutex during the callback.
    gLockHeldInCallback = !probeDone;
    // Counted last, so gFrames reaches 1 only after the lock check has been recorded.
    ++gFrames;
}

// Matches the "752x480" size the camera offers in initialised(); the copy checks compare 752 * 480
// = 360960 bytes per buffer.
constexpr int kWidth = 752;
constexpr int kHeight = 480;

// Adds a helper that brings a unit through registration, init and the mapping of all six buffers,
// and keeps the mapped pointers for the checks.
class Lifecycle : public EngineTest {
  protected:
    // An initialised reader-6 unit with its six buffers mapped.
    scan_engine_device* initialised(FrameAcquiredSimpleCallback callback = countFrame) {
        // Reader type 6 with a power module installed and camera 1 offering two sizes; only the
        // second size matches kWidth x kHeight.
        scan_engine_device* t = unit(6, "640x480,752x480");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void; the nullptr return lets the caller's ASSERT_NE stop the test.
        EXPECT_NE(nullptr, t);
        if (t == nullptr) return nullptr;
        // The callback is registered before init, so it is already in place by the time frames can
        // arrive.
        EXPECT_EQ(1, t->register_callback(callback));
        // The client name given here is the one the camera connect reports (checked in the first
        // test).
        SE_init_Parameters params{"com.corvane.scanner", kWidth, kHeight};
        EXPECT_EQ(1, t->init(&params));
        // memory_map hands out the buffers in order, so call i must answer index i; a seventh call
        // is refused (see the next test).
        for (int i = 0; i < 6; ++i) {
            int index = -1;
            EXPECT_EQ(1, t->memory_map(&buffers[i], &index));
            EXPECT_EQ(i, index);
        }
        return t;
    }

    // Zero-initialised, so a slot that never got mapped stays nullptr.
    void* buffers[6] = {};
};

TEST_F(Lifecycle, InitConnectsTheCameraAndMapsSixPageAlignedBuffers) {
    scan_engine_device* t = initialised();
    ASSERT_NE(nullptr, t);

    EXPECT_EQ(1, power()->initCalls);
    const auto connects = cameras.connects();
    ASSERT_EQ(1u, connects.size());
    EXPECT_EQ(kCameraId, connects[0].cameraId);
    EXPECT_EQ("com.corvane.scanner", connects[0].clientName);
    EXPECT_EQ(-1, connects[0].uid);
    EXPECT_TRUE(cameras.connected(kCameraId));

    // Each buffer address taken modulo the page size must be 0; for example, with 4096-byte pages
    // an address ending in 0x1000 passes.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // The set drops duplicates, so a size of 6 shows that no two mappings share an address.
    std::set<void*> distinct(std::begin(buffers), std::end(buffers));
    EXPECT_EQ(6u, distinct.size());
    for (void* b : buffers)
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b) % page);
    EXPECT_EQ(6u, g_cvdev.count);

    // With all six buffers handed out, the call answers 0 and leaves both output arguments as they
    // were passed in.
    void* seventh = nullptr;
    int index = -1;
    EXPECT_EQ(0, t->memory_map(&seventh, &index));
    EXPECT_EQ(nullptr, seventh);
    EXPECT_EQ(-1, index);

    // The log text is matched exactly, including its leading and trailing spaces and the newlines.
    EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, kHal,
                             " ## int se_hw_init(const SE_init_Parameters*) ## "));
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kHal, " Allocate_dma_buffers \n"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kHal, " Register vsyncNotif\n"));
}

TEST_F(Lifecycle, RequestedFrameIsCopiedAndSignalledUnderTheContextLock) {
    scan_engine_device* t = initialised(frameCheckingLock);
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(1, t->start());
    // start sends one power hint, 4 with data "1"; stop later adds 4 with "0".
    EXPECT_THAT(power()->hints, ElementsAre(Pair(4, "1")));
    EXPECT_TRUE(cameras.previewRunning(kCameraId));
    EXPECT_EQ("752x480", cameras.previewSize(kCameraId));
    // Preview callbacks get switched on once; stop appends a 0 to this list.
    EXPECT_THAT(cameras.callbackFlags(kCameraId), ElementsAre(1));

    // Zeroed, so any buffer the frame was not copied into can be recognised afterwards.
    for (void* b : buffers)
        memset(b, 0, kWidth * kHeight);
    // Waits until the hand-off thread has given buffer 3 to the camera context; without this wait,
    // the frame could arrive before any buffer is pending.
    request(t, 3);
    // The fill value 7 shows up as the frame's first byte, and later checks read it back from
    // buffer 3.
    const std::vector<uint8_t> frame = nv21Frame(kWidth, kHeight, 7);
    ASSERT_TRUE(cameras.sendPreviewFrame(kCameraId, frame));
    // The probe was started inside the callback; it is joined before the checks so that
    // gLockHeldInCallback is final and the thread does not outlive the test.
    if (gProbe.joinable()) gProbe.join();

    EXPECT_EQ(1, gFrames);
    EXPECT_TRUE(gLockHeldInCallback);
    EXPECT_NE(std::this_thread::get_id(), gCallbackThread);
    EXPECT_EQ(0, memcmp(buffers[3], frame.data(), kWidth * kHeight));
    // Only buffer 3 was requested, so buffer 2 keeps the zero written above.
    EXPECT_EQ(0, static_cast<uint8_t*>(buffers[2])[0]); // other buffers untouched
    EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, kHal, " ## void vsyncNotif(size_t, void*) ## "));

    // Served once: the next frame is not copied.
    ASSERT_TRUE(cameras.sendPreviewFrame(kCameraId, nv21Frame(kWidth, kHeight, 99)));
    // The request was used up by the first frame, so the callback does not run for the second one.
    EXPECT_EQ(1, gFrames);
    // Buffer 3 still starts with 7 from the first frame rather than 99 from the second.
    EXPECT_EQ(7, static_cast<uint8_t*>(buffers[3])[0]);
    // The skipped frame is counted as number 2, the second preview frame of this run.
    EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, kCam, "+++ Skipping not requested frame 2 ++"));
}

TEST_F(Lifecycle, EachFrameGoesToTheLatestRequestedBuffer) {
    scan_engine_device* t = initialised();
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(1, t->start());
    for (void* b : buffers)
        memset(b, 0, kWidth * kHeight);
    // Counts the log lines written by CameraContext::setFrameBuffer, one for each buffer the
    // hand-off thread passes to the context.
    auto handOvers = [this] {
        const std::vector<LogLine> lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [](const LogLine& l) {
            return l.text.find("CameraContext::setFrameBuffer(void*)") != std::string::npos;
        });
    };

    // One request after the other: each frame fills the buffer asked for.
    request(t, 1);
    // Each request is waited for before its frame is sent, so buffer 1 gets fill 11 and buffer 4
    // gets fill 44.
    ASSERT_TRUE(cameras.sendPreviewFrame(kCameraId, nv21Frame(kWidth, kHeight, 11)));
    request(t, 4);
    ASSERT_TRUE(cameras.sendPreviewFrame(kCameraId, nv21Frame(kWidth, kHeight, 44)));
    EXPECT_EQ(11, static_cast<uint8_t*>(buffers[1])[0]);
    EXPECT_EQ(44, static_cast<uint8_t*>(buffers[4])[0]);

    // Two requests before a frame: the later one is served, the earlier one dropped.
    ASSERT_EQ(1, t->acquire_frame(2));
    ASSERT_EQ(1, t->acquire_frame(5));
    // Two hand-offs above plus these two make 4; once both have happened, buffer 5 has replaced
    // buffer 2 as the pending one.
    ASSERT_TRUE(eventually([&] { return handOvers() == 4; }));
    ASSERT_TRUE(cameras.sendPreviewFrame(kCameraId, nv21Frame(kWidth, kHeight, 55)));
    EXPECT_EQ(55, static_cast<uint8_t*>(buffers[5])[0]);
    EXPECT_EQ(0, static_cast<uint8_t*>(buffers[2])[0]);
    // Frames 11, 44 and 55 each ran the callback once, giving 3.
    EXPECT_EQ(3, gFrames);
}

TEST_F(Lifecycle, StopEndsBoostAndDeliveryButKeepsThePreview) {
    scan_engine_device* t = initialised();
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(1, t->start());
    ASSERT_EQ(1, t->stop());
    // Stop sends the same hint with "0" after start's "1".
    EXPECT_THAT(power()->hints, ElementsAre(Pair(4, "1"), Pair(4, "0")));
    EXPECT_THAT(cameras.callbackFlags(kCameraId), ElementsAre(1, 0));
    // The preview keeps running after stop; only the callbacks are switched off.
    EXPECT_TRUE(cameras.previewRunning(kCameraId));

    request(t, 0);
    // With callbacks off, the fake service has no callback to deliver to and reports false, even
    // though buffer 0 is requested.
    EXPECT_FALSE(cameras.sendPreviewFrame(kCameraId, nv21Frame(kWidth, kHeight)));

    // start resumes delivery without restarting the preview.
    ASSERT_EQ(1, t->start());
    // The preview was never stopped, so the second start does not start it again.
    EXPECT_EQ(1, cameras.startPreviewCalls(kCameraId));
    // The request for buffer 0 made before the restart is still pending and is served by this
    // frame.
    EXPECT_TRUE(cameras.sendPreviewFrame(kCameraId, nv21Frame(kWidth, kHeight)));
    EXPECT_EQ(1, gFrames);
}

TEST_F(Lifecycle, SetEnableClosesAndReopensWithTheLastSizeAndRewindsTheBuffers) {
    scan_engine_device* t = initialised();
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(1, t->start());

    // Closing stops the running preview and disconnects once; no power hint is sent, so the list
    // keeps only start's "1".
    ASSERT_EQ(1, t->set_enable(0));
    EXPECT_FALSE(cameras.connected(kCameraId));
    EXPECT_EQ(1, cameras.stopPreviewCalls(kCameraId));
    EXPECT_EQ(1, cameras.disconnects(kCameraId));
    EXPECT_EQ(1u, power()->hints.size()); // the boost is not touched

    // Reopens with the width and height from init; the client reconnects, making 2 connects.
    ASSERT_EQ(1, t->set_enable(1));
    EXPECT_TRUE(cameras.connected(kCameraId));
    EXPECT_EQ(2u, cameras.connects().size());
    void* buffer = nullptr;
    int index = -1;
    // The first mapping after the reopen answers index 0 with the same address as before: the pool
    // starts again from the beginning instead of allocating new buffers.
    ASSERT_EQ(1, t->memory_map(&buffer, &index));
    EXPECT_EQ(0, index);
    EXPECT_EQ(buffers[0], buffer); // same buffers, thread kept

    // The reopened camera has no running preview, so start makes the second startPreview call, at
    // the size kept from init.
    ASSERT_EQ(1, t->start()); // fresh open: the preview starts again
    EXPECT_EQ(2, cameras.startPreviewCalls(kCameraId));
    EXPECT_EQ("752x480", cameras.previewSize(kCameraId));
    request(t, 1);
    EXPECT_TRUE(cameras.sendPreviewFrame(kCameraId, nv21Frame(kWidth, kHeight)));
    EXPECT_EQ(1, gFrames);
}

TEST_F(Lifecycle, DisableRightAfterInitClosesWithoutStoppingThePreview) {
    scan_engine_device* t = initialised();
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(1, t->set_enable(0));
    // start was never called, so there is no preview to stop before the disconnect.
    EXPECT_EQ(0, cameras.stopPreviewCalls(kCameraId));
    EXPECT_FALSE(cameras.connected(kCameraId));

    // A second close has no camera left.
    EXPECT_EQ(0, t->set_enable(0));
    EXPECT_TRUE(
            log.contains(ANDROID_LOG_ERROR, kHal, "Error encountered during camera open/close 0"));
}

TEST_F(Lifecycle, DeinitJoinsTheThreadAndReleasesTheBuffers) {
    scan_engine_device* t = initialised();
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(1, t->start());
    // Leaves buffer 2 pending, so the checks can show that deinit clears the request.
    request(t, 2);

    ASSERT_EQ(1, t->deinit());
    // The hand-off thread's wait is forced to end, so the thread can be joined.
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kHal,
                             "sem_wait failed with 0, force exit dqbuf_thread\n"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kHal, " Deallocate_dma_buffers \n"));
    EXPECT_FALSE(cameras.connected(kCameraId));
    EXPECT_EQ(1, cameras.stopPreviewCalls(kCameraId));
    // The pending request for buffer 2 is cleared; a later frame could otherwise be copied into
    // freed memory.
    EXPECT_FALSE(camera->frameRequested()); // no frame may land in a released buffer
    for (const cv_buffer& b : imagerport::gBuffers)
        EXPECT_EQ(nullptr, b.start);

    void* buffer = nullptr;
    int index = -1;
    // After deinit, mapping and requesting answer 0 as they do before init, while a second deinit
    // still answers 1.
    EXPECT_EQ(0, t->memory_map(&buffer, &index));
    EXPECT_EQ(0, t->acquire_frame(0));
    EXPECT_EQ(1, t->deinit()); // nothing left to undo
}

TEST_F(Lifecycle, InitAgainWithoutDeinitShutsTheFirstRoundDown) {
    scan_engine_device* t = initialised();
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(1, t->start());
    // Kept only to compare addresses; the old context is gone after the second init.
    const CameraContext* first = camera.get();

    // With a null client name, the connect reports "android" as the client.
    SE_init_Parameters params{nullptr, kWidth, kHeight};
    ASSERT_EQ(1, t->init(&params));
    // The second init loads the power module again and calls its init a second time.
    EXPECT_EQ(2, power()->initCalls);
    EXPECT_NE(first, camera.get());
    // The first round is shut down inside init: the preview is stopped, the camera disconnected
    // and the thread forced to exit, each exactly once.
    EXPECT_EQ(1, cameras.stopPreviewCalls(kCameraId));
    EXPECT_EQ(1, cameras.disconnects(kCameraId));
    EXPECT_EQ(1, log.count("sem_wait failed with 0, force exit dqbuf_thread\n"));
    EXPECT_EQ("android", cameras.connects().back().clientName);

    void* buffer = nullptr;
    int index = -1;
    // The new round hands out buffers from index 0 again.
    ASSERT_EQ(1, t->memory_map(&buffer, &index));
    EXPECT_EQ(0, index);
    ASSERT_EQ(1, t->start());
    request(t, 0);
    const std::vector<uint8_t> frame = nv21Frame(kWidth, kHeight, 3);
    EXPECT_TRUE(cameras.sendPreviewFrame(kCameraId, frame));
    EXPECT_EQ(1, gFrames);
    EXPECT_EQ(0, memcmp(buffer, frame.data(), kWidth * kHeight));
}

TEST_F(Lifecycle, ShortFrameIsDroppedAndTheRequestStaysPending) {
    scan_engine_device* t = initialised();
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(1, t->start());
    request(t, 4);

    // One byte short of the 752 * 480 luma plane, so the frame is dropped without running the
    // callback.
    ASSERT_TRUE(cameras.sendPreviewFrame(kCameraId, std::vector<uint8_t>(kWidth * kHeight - 1, 9)));
    EXPECT_EQ(0, gFrames);
    // The drop does not use up the request; the next full-size frame fills buffer 4.
    EXPECT_TRUE(camera->frameRequested());

    const std::vector<uint8_t> frame = nv21Frame(kWidth, kHeight, 5);
    ASSERT_TRUE(cameras.sendPreviewFrame(kCameraId, frame));
    EXPECT_EQ(1, gFrames);
    EXPECT_EQ(0, memcmp(buffers[4], frame.data(), kWidth * kHeight));
}

TEST_F(Lifecycle, WithoutAPowerModuleStartAndStopStillAnswerOne) {
    // Built by hand rather than with unit(), so no power module is installed.
    setReaderType(6);
    cameras.addCamera(kCameraId, "752x480");
    scan_engine_device* t = getscanengine(4);
    ASSERT_NE(nullptr, t);
    SE_init_Parameters params{"p", kWidth, kHeight};
    // The missing power module is logged, but init still succeeds.
    ASSERT_EQ(1, t->init(&params));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kHal,
                             "Couldn't load power module (No such file or directory)"));
    // Both calls answer 1 even though each boost fails, logging "Failed boost" with 1 or 0.
    EXPECT_EQ(1, t->start());
    EXPECT_EQ(1, t->stop());
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kHal, "Failed boost 1"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kHal, "Failed boost 0"));
}

TEST_F(Lifecycle, OperationsBeforeInitAnswerZero) {
    scan_engine_device* t = unit(6, "752x480");
    ASSERT_NE(nullptr, t);
    void* buffer = nullptr;
    int index = 0;
    // Before init, each operation answers 0 except deinit, which has nothing to undo and answers
    // 1.
    EXPECT_EQ(0, t->start());
    EXPECT_EQ(0, t->stop());
    EXPECT_EQ(0, t->set_enable(1));
    EXPECT_EQ(0, t->memory_map(&buffer, &index));
    EXPECT_EQ(0, t->acquire_frame(0));
    EXPECT_EQ(1, t->deinit());
    // A null parameter block is refused with 0 and an error log.
    EXPECT_EQ(0, t->init(nullptr));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kHal, "pParams is NULL!!!"));
    EXPECT_THAT(power()->hints, testing::IsEmpty());
}

TEST_F(Lifecycle, AcquireFrameRefusesIndicesOutsideThePool) {
    scan_engine_device* t = initialised();
    ASSERT_NE(nullptr, t);
    // Only indices 0 to 5 of the six-buffer pool are accepted: -1 and 6 answer 0.
    EXPECT_EQ(0, t->acquire_frame(-1));
    EXPECT_EQ(0, t->acquire_frame(6));
    EXPECT_EQ(1, t->acquire_frame(5));
}

TEST_F(Lifecycle, FailedOpenLeavesNoThreadBehind) {
    // The camera offers only 640x480, while init asks for 752x480.
    scan_engine_device* t = unit(6, "640x480");
    ASSERT_NE(nullptr, t);
    SE_init_Parameters params{"p", kWidth, kHeight};
    // The open fails on the size, and init answers 0 after stopping the thread it had started.
    EXPECT_EQ(0, t->init(&params));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kHal, "Error encountered during camera open \n"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kHal,
                             "sem_wait failed with 0, force exit dqbuf_thread\n"));
    void* buffer = nullptr;
    int index = 0;
    // No buffers can be mapped after the failed init.
    EXPECT_EQ(0, t->memory_map(&buffer, &index));
    // The refused camera stays open until deinit.
    EXPECT_TRUE(cameras.connected(kCameraId));
    EXPECT_EQ(1, t->deinit());
    EXPECT_FALSE(cameras.connected(kCameraId));
}

// Skip-first-frame rule: only a QUARZO2 engine with old firmware skips a frame when start
// resumes a running preview.
struct SkipCase {
    // Reader type written to the factory-data node before the unit is built.
    int readerType;
    const char* firmware; // nullptr: no engine on the I2C channel
    // Whether the first frame after resuming the preview is dropped.
    bool skips;
};

// Reuses the Lifecycle fixture, so gFrames, the helpers and the fakes are shared with the other
// lifecycle tests.
class SkipRule : public Lifecycle, public testing::WithParamInterface<SkipCase> {};

TEST_P(SkipRule, ResumedPreviewSkipsTheFirstFrameOnlyWithOldQuarzo2Firmware) {
    const SkipCase& c = GetParam();
    if (c.firmware != nullptr) {
        // The firmware version reply is queued on the fake I2C engine before the unit is built, so
        // a version query can read it.
        cvtest::FakeI2cEngine::install()->queueReply(versionReply(c.firmware));
    }
    // Offers 1280x960, the size that initAndMap requests below.
    scan_engine_device* t = unit(c.readerType, "640x480,1280x960");
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(1, t->register_callback(countFrame));
    ASSERT_NE(nullptr, initAndMap(t, 1280, 960));

    // start, stop and start again: the second start resumes the running preview (one startPreview
    // call), which is the case the rule applies to.
    ASSERT_EQ(1, t->start());
    ASSERT_EQ(1, t->stop());
    ASSERT_EQ(1, t->start());
    EXPECT_EQ(1, cameras.startPreviewCalls(kCameraId));

    request(t, 0);
    ASSERT_TRUE(cameras.sendPreviewFrame(kCameraId, nv21Frame(1280, 960)));
    // If the rule applies, the first frame is dropped and the callback does not run.
    EXPECT_EQ(c.skips ? 0 : 1, gFrames.load());
    EXPECT_EQ(c.skips,
              log.contains(ANDROID_LOG_INFO, kCam, "+++  Skipped invalid mNumSkip 1 on 1 ++"));
    if (c.skips) {
        // The skip leaves buffer 0 requested, so the next frame is delivered.
        ASSERT_TRUE(cameras.sendPreviewFrame(kCameraId, nv21Frame(1280, 960)));
        EXPECT_EQ(1, gFrames);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SkipRule,
                         testing::Values(SkipCase{7, "1.1.9.9", true}, SkipCase{7, nullptr, true},
                                         SkipCase{18, "1.1.9.9", true},
                                         SkipCase{7, "1.2.0.1", false},
                                         SkipCase{10, nullptr, false}));

// "scanner.v4l.id" names the camera; unset means camera 1, with a warning.
class CameraIndex : public EngineTest, public testing::WithParamInterface<const char*> {};

TEST_P(CameraIndex, PropertyChoosesTheCamera) {
    const char* id = GetParam();
    // Left unset for the nullptr case, which tests the fallback.
    if (id != nullptr) root.setProperty("scanner.v4l.id", id);
    // Unset or "-1" falls back to camera 1 with a warning; for example "0" selects camera 0 and
    // logs no warning.
    const bool fallback = id == nullptr || atoi(id) == -1;
    const int expected = fallback ? 1 : atoi(id);
    setReaderType(6);
    // Only the expected camera exists, so the init succeeds only if the engine connects to that
    // id.
    cameras.addCamera(expected, "752x480");
    scan_engine_device* t = getscanengine(4);
    ASSERT_NE(nullptr, t);
    SE_init_Parameters params{"p", kWidth, kHeight};
    EXPECT_EQ(1, t->init(&params));
    ASSERT_EQ(1u, cameras.connects().size());
    // Exactly one connect, made to the chosen camera.
    EXPECT_EQ(expected, cameras.connects()[0].cameraId);
    EXPECT_EQ(fallback, log.contains(ANDROID_LOG_WARN, kHal,
                                     "Cannot get scanner id! Falling back to default value!\n"));
}

INSTANTIATE_TEST_SUITE_P(Values, CameraIndex, testing::Values(nullptr, "0", "1", "-1"));

} // namespace
} // namespace imagertest
