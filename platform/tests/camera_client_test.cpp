/*
 * Tests client-side pieces against cvtest::FakeCameraService: CameraParameters text, String16 and
 * String8 conversion, RefBase counting, and Camera connect, preview and disconnect. Listener
 * records the last frame and can hold the service thread inside postData, so a test can disconnect
 * while a callback runs. The ConnectedCamera fixture connects camera 0 and sets a Listener before
 * each of its tests.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <camera/Camera.h>
#include <camera/CameraParameters.h>
#include <utils/String16.h>

#include "cvtest/fake_camera_service.h"

using android::Camera;
using android::CameraParameters;
using android::sp;
using android::String16;
using android::String8;

namespace {

TEST(CameraParameters, FlattenedTextRoundTrips) {
    CameraParameters p(String8("preview-size=640x480;preview-size-values=640x480,752x480;x=1"));
    EXPECT_STREQ("640x480,752x480", p.get(CameraParameters::KEY_SUPPORTED_PREVIEW_SIZES));
    int w;
    int h;
    p.getPreviewSize(&w, &h);
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);

    p.setPreviewSize(752, 480);
    // A key containing ';' and a value containing '=' are refused; neither appears in the
    // flattened text below.
    p.set("bad;key", "v");
    p.set("k", "bad=value");
    p.set("n", 5);
    p.remove("x");
    EXPECT_EQ(nullptr, p.get("x"));
    EXPECT_EQ(5, p.getInt("n"));
    EXPECT_EQ(-1, p.getInt("missing"));
    // Entries come out sorted by key and joined with ';'.
    EXPECT_STREQ("n=5;preview-size=752x480;preview-size-values=640x480,752x480",
                 p.flatten().string());

    // "752-480" has no 'x' between the numbers, so the width reads as -1.
    p.set(CameraParameters::KEY_PREVIEW_SIZE, "752-480");
    p.getPreviewSize(&w, &h);
    EXPECT_EQ(-1, w);
}

TEST(Strings, Utf8AndUtf16RoundTrip) {
    const char text[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"; // a é € 𝄞
    const String16 wide(text);
    ASSERT_EQ(5u, wide.size()); // the last one is a surrogate pair
    EXPECT_EQ(u'\u00E9', wide.string()[1]);
    EXPECT_EQ(0xD834, wide.string()[3]);
    EXPECT_STREQ(text, String8(wide).string());

    // Each ill-formed byte becomes U+FFFD: 0xC3 followed by '(' is an incomplete sequence and 0xFF
    // is never valid, while '(' itself is kept.
    const String16 broken("x\xC3(\xFFy");
    EXPECT_EQ(u"x\uFFFD(\uFFFDy", std::u16string(broken.string(), broken.size()));
    EXPECT_EQ(0u, String16(static_cast<const char*>(nullptr)).size());
}

struct Tracked : android::RefBase {
    explicit Tracked(bool* gone) : mGone(gone) {}
    ~Tracked() override { *mGone = true; }
    bool* mGone;
};

TEST(RefBase, LastStrongReferenceDeletes) {
    bool gone = false;
    sp<Tracked> a = new Tracked(&gone);
    sp<Tracked> b = a;
    EXPECT_EQ(2, a->getStrongCount());
    a.clear();
    EXPECT_FALSE(gone);
    b = b; // self-assignment keeps the object
    EXPECT_FALSE(gone);
    // Moving leaves b null and keeps the count at one, so the object survives until c lets go.
    sp<Tracked> c = std::move(b);
    EXPECT_EQ(nullptr, b);
    c = nullptr;
    EXPECT_TRUE(gone);
}

// Records frames; can hold the service thread inside postData until released.
class Listener : public android::CameraListener {
  public:
    void notify(int32_t, int32_t, int32_t) override {}
    void postData(int32_t msgType, const sp<android::IMemory>& data,
                  camera_frame_metadata_t*) override {
        // Copies the frame and records the thread, then waits while mHold is set. The wait
        // releases mMutex, so hold(false) can take it, and notify_all wakes waitInside.
        std::unique_lock<std::mutex> lock(mMutex);
        mThread = std::this_thread::get_id();
        mMsgType = msgType;
        mBytes.assign(static_cast<const uint8_t*>(data->pointer()),
                      static_cast<const uint8_t*>(data->pointer()) + data->size());
        ++mFrames;
        mInside = true;
        mCond.notify_all();
        mCond.wait(lock, [&] { return !mHold; });
        mInside = false;
    }
    void postDataTimestamp(nsecs_t, int32_t, const sp<android::IMemory>&) override {}

    void hold(bool on) {
        std::lock_guard<std::mutex> lock(mMutex);
        mHold = on;
        mCond.notify_all();
    }
    void waitInside() {
        std::unique_lock<std::mutex> lock(mMutex);
        mCond.wait(lock, [&] { return mInside; });
    }

    std::mutex mMutex;
    std::condition_variable mCond;
    bool mHold = false;
    bool mInside = false;
    int mFrames = 0;
    int32_t mMsgType = 0;
    std::vector<uint8_t> mBytes;
    std::thread::id mThread;
};

TEST(Camera, WithoutAServiceNothingConnects) {
    EXPECT_EQ(nullptr, Camera::connect(0, String16("c"), -1));
    EXPECT_EQ(0, Camera::getNumberOfCameras());
}

TEST(Camera, PreviewFramesReachTheListenerOnTheServiceThread) {
    cvtest::FakeCameraService service;
    service.addCamera(0, "640x480");
    service.addCamera(1, "752x480");
    EXPECT_EQ(2, Camera::getNumberOfCameras());
    // An unknown camera id gets no client.
    EXPECT_EQ(nullptr, Camera::connect(7, String16("c"), -1));

    sp<Camera> camera = Camera::connect(1, String16("com.example"), 1000);
    ASSERT_NE(nullptr, camera);
    // The refused connect for id 7 is recorded too, so this one is at index 1.
    ASSERT_EQ(2u, service.connects().size());
    EXPECT_EQ("com.example", service.connects()[1].clientName);
    EXPECT_EQ(1000, service.connects()[1].uid);
    // A second client of a connected camera is refused.
    EXPECT_EQ(nullptr, Camera::connect(1, String16("other"), -1)); // busy

    sp<Listener> listener = new Listener();
    camera->setListener(listener);
    // sendPreviewFrame answers false when no listener received the frame.
    EXPECT_FALSE(service.sendPreviewFrame(1, {1, 2})); // no preview yet
    ASSERT_EQ(0, camera->startPreview());
    EXPECT_FALSE(service.sendPreviewFrame(1, {1, 2})); // callbacks off
    camera->setPreviewCallbackFlags(CAMERA_FRAME_CALLBACK_FLAG_ENABLE_MASK);
    EXPECT_TRUE(service.sendPreviewFrame(1, {1, 2, 3}));
    EXPECT_EQ(1, listener->mFrames);
    EXPECT_EQ(CAMERA_MSG_PREVIEW_FRAME, listener->mMsgType);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), listener->mBytes);
    // Delivered on a thread other than the test's.
    EXPECT_NE(std::this_thread::get_id(), listener->mThread);

    const int32_t references = listener->getStrongCount();
    camera->disconnect();
    // disconnect drops the camera's strong reference to the listener.
    EXPECT_EQ(references - 1, listener->getStrongCount()); // listener dropped
    EXPECT_FALSE(service.sendPreviewFrame(1, {4}));
    EXPECT_EQ(1, listener->mFrames);
    EXPECT_EQ(-19, camera->startPreview());
    // After disconnect camera 1 is free for a new client.
    EXPECT_NE(nullptr, Camera::connect(1, String16("again"), -1));
}

// Camera 0 of a test service, connected, with a listener.
class ConnectedCamera : public testing::Test {
  protected:
    void SetUp() override {
        service.addCamera(0, "640x480");
        camera = Camera::connect(0, String16("c"), -1);
        ASSERT_NE(nullptr, camera);
        camera->setListener(listener);
    }
    // Both steps are needed: frames reach the listener only with preview started and callbacks
    // enabled.
    void startCallbacks() {
        camera->startPreview();
        camera->setPreviewCallbackFlags(CAMERA_FRAME_CALLBACK_FLAG_ENABLE_MASK);
    }

    cvtest::FakeCameraService service;
    sp<Camera> camera;
    sp<Listener> listener = new Listener();
};

TEST_F(ConnectedCamera, SharedFrameMemoryIsSentAsIsAndStreamedWhileAsked) {
    const sp<android::IMemory> frame = cvtest::frameMemory({5, 6, 7});

    // streamPreviewFrames asks the predicate before each frame and stops on false: three trues and
    // a false leave asked at 4.
    int asked = 0;
    const auto threeFrames = [&] { return ++asked <= 3; };
    EXPECT_EQ(0, service.streamPreviewFrames(0, frame, threeFrames)); // no preview: none reach it
    EXPECT_EQ(4, asked);
    startCallbacks();

    int64_t entered = 0;
    const auto before = std::chrono::steady_clock::now().time_since_epoch();
    // entered receives the steady-clock time in nanoseconds at which the frame was delivered.
    ASSERT_TRUE(service.sendPreviewFrame(0, frame, &entered));
    EXPECT_GE(entered, std::chrono::duration_cast<std::chrono::nanoseconds>(before).count());
    EXPECT_EQ((std::vector<uint8_t>{5, 6, 7}), listener->mBytes);

    asked = 0;
    EXPECT_EQ(3, service.streamPreviewFrames(0, frame, threeFrames));
    // One single frame plus three streamed ones.
    EXPECT_EQ(4, listener->mFrames);
    // Only the test holds the frame memory once streaming ends.
    EXPECT_EQ(1, frame->getStrongCount()); // the service keeps no reference
}

// The sender thread is held inside postData. The closer's disconnect must not return within 50 ms,
// and it completes only after the hold is released.
TEST_F(ConnectedCamera, DisconnectWaitsForACallbackInProgress) {
    startCallbacks();

    listener->hold(true);
    std::thread sender([&] { service.sendPreviewFrame(0, {9}); });
    listener->waitInside();
    std::atomic<bool> disconnected{false};
    std::thread closer([&] {
        camera->disconnect();
        disconnected = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(disconnected);
    listener->hold(false);
    closer.join();
    sender.join();
    EXPECT_TRUE(disconnected);
    EXPECT_FALSE(service.connected(0));
}

} // namespace
