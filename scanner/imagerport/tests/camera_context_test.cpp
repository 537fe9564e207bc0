// The camera context: connecting, the frame size check, preview control and the frame path.
#include <string.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <camera/CameraParameters.h>

#include "camera_context.h"
#include "engine_test_support.h"

using android::sp;
using cvtest::LogLine;
using testing::ElementsAre;

namespace imagertest {
namespace {

// Minimal IMemory over an owned byte vector, so tests can post frames of any size and fill value.
class Frame : public android::IMemory {
  public:
    explicit Frame(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}
    void* pointer() const override { return const_cast<uint8_t*>(mBytes.data()); }
    size_t size() const override { return mBytes.size(); }

  private:
    std::vector<uint8_t> mBytes;
};

sp<android::IMemory> frame(size_t size, uint8_t value) {
    return new Frame(std::vector<uint8_t>(size, value));
}

// One frame-size check: the camera's size list, the reader type and the requested size, then the
// expected answer, the sizes left in sWidth/sHeight, and one log line that must appear.
struct SizeCase {
    const char* sizes;
    int readerType;
    int width;
    int height;
    bool accepted;
    int settledWidth;
    int settledHeight;
    LogLine line;
};

class SizeCheck : public testing::TestWithParam<SizeCase> {
  protected:
    cvtest::LogCapture log;
};

TEST_P(SizeCheck, SettlesTheFrameSize) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(c.accepted,
              CameraContext::isPreviewCorrect(c.sizes, c.readerType, c.width, c.height));
    EXPECT_EQ(c.settledWidth, CameraContext::sWidth);
    EXPECT_EQ(c.settledHeight, CameraContext::sHeight);
    // The streamed LogLine names the missing line when this check fails.
    EXPECT_TRUE(log.contains(c.line.priority, c.line.tag, c.line.text)) << c.line;
}

constexpr int kE = ANDROID_LOG_ERROR;
constexpr int kF = ANDROID_LOG_FATAL;
constexpr int kI = ANDROID_LOG_INFO;

// Traces: "640x480," fails on x because the empty item after the comma has no digits;
// "640x480;752x480" fails on the comma because the height stops at ';'; type 9 at 1024x768 misses
// both 752 and 480, so it is forced to 752x480; type 10 at 640x480 lacks height 960, so it is
// forced to 1280x960; types 8 and 4 have no rule, so the size settles yet the answer is false.
INSTANTIATE_TEST_SUITE_P(
        Cases, SizeCheck,
        testing::Values(
                SizeCase{"640x480,752x480",
                         6,
                         752,
                         480,
                         true,
                         752,
                         480,
                         {kI, kCam, "Camera supports correctly 752x480"}},
                SizeCase{"640x480",
                         6,
                         752,
                         480,
                         false,
                         0,
                         0,
                         {kF, kCam, "Cannot find a compatible resolution at all! Giving up"}},
                SizeCase{"640-480",
                         6,
                         640,
                         480,
                         false,
                         0,
                         0,
                         {kE, kCam, "Cannot find delimeter (x) in str=640-480"}},
                SizeCase{"640x480;752x480",
                         6,
                         752,
                         480,
                         false,
                         0,
                         0,
                         {kE, kCam, "Cannot find delimeter (,) in str=640x480;752x480"}},
                SizeCase{"640x480,",
                         6,
                         752,
                         480,
                         false,
                         0,
                         0,
                         {kE, kCam, "Cannot find delimeter (x) in str=640x480,"}},
                SizeCase{"640x480",
                         6,
                         640,
                         480,
                         true,
                         640,
                         480,
                         {kI, kCam, "Camera supports correctly 640x480"}},
                SizeCase{"1024x768",
                         9,
                         1024,
                         768,
                         true,
                         752,
                         480,
                         {kE, kCam,
                          "Detected preview size for SE4500/QUARZO is wrong! Forcing it..."}},
                SizeCase{"640x480,1280x960",
                         7,
                         1280,
                         960,
                         true,
                         1280,
                         960,
                         {kI, kCam, "Camera supports correctly 1280x960"}},
                SizeCase{"1408x960",
                         18,
                         1408,
                         960,
                         true,
                         1408,
                         960,
                         {kI, kCam, "Camera supports correctly 1408x960"}},
                SizeCase{"640x480",
                         10,
                         640,
                         480,
                         true,
                         1280,
                         960,
                         {kE, kCam,
                          "Detected preview size for QUARZO2 is wrong! Forcing it... expect "
                          "problems!"}},
                SizeCase{"752x480",
                         8,
                         752,
                         480,
                         false,
                         752,
                         480,
                         {kF, kCam, "BSP_API Reader type NOT SET or NOT RECOGNIZED!"}},
                SizeCase{"752x480",
                         4,
                         752,
                         480,
                         false,
                         752,
                         480,
                         {kF, kCam, "BSP_API Reader type NOT SET or NOT RECOGNIZED!"}}));

// findSize answers true when the list ends without a match, so 800x600 against "640x480" passes on
// the 752x480 settled by the first call.
TEST(SizeCheckHistory, AnEarlierSettledSizeStandsWhenNothingMatches) {
    cvtest::LogCapture log;
    ASSERT_TRUE(CameraContext::isPreviewCorrect("752x480", 6, 752, 480));
    EXPECT_TRUE(CameraContext::isPreviewCorrect("640x480", 6, 800, 600));
    EXPECT_EQ(752, CameraContext::sWidth);
    EXPECT_EQ(480, CameraContext::sHeight);
}

// Each test owns one context for camera kCameraId with client name "client", and closes it on
// teardown whatever state the test left.
class Context : public EngineTest {
  protected:
    Context() : ctx(new CameraContext(kCameraId, "client")) {}
    ~Context() override { ctx->closeCamera(); }

    sp<CameraContext> ctx;
};

// With every connect failing, openCamera makes twenty attempts, logs each retry, and answers -19
// (ENODEV) once exactly two seconds have passed on cv_clock_now_ns.
TEST_F(Context, ConnectGivesUpAfterTwentyAttemptsOfTwoSecondsInAll) {
    cameras.addCamera(kCameraId, "752x480");
    cameras.failConnects(100);
    const uint64_t before = cv_clock_now_ns();
    EXPECT_EQ(-19, ctx->openCamera(6, 752, 480));
    EXPECT_EQ(2000000000u, cv_clock_now_ns() - before);
    EXPECT_EQ(20u, cameras.connects().size());
    EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, kCam, "Retry openCamera 1\n"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, kCam, "Retry openCamera 20\n"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kCam, "Unable to connect to CameraService\n"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kCam, "openCamera(camera_index is 1)\n"));
}

// Three failures, then success: the fourth connect answers, only retries 1 to 3 are logged, and
// the constructor's client name reaches the service.
TEST_F(Context, ConnectRetriesUntilTheServiceAnswers) {
    cameras.addCamera(kCameraId, "752x480");
    cameras.failConnects(3);
    EXPECT_EQ(0, ctx->openCamera(6, 752, 480));
    EXPECT_EQ(4u, cameras.connects().size());
    EXPECT_EQ(3, log.count("Retry openCamera 3\n") + log.count("Retry openCamera 2\n") +
                         log.count("Retry openCamera 1\n"));
    EXPECT_EQ(0, log.count("Retry openCamera 4\n"));
    EXPECT_EQ("client", cameras.connects().back().clientName);
}

// A null camera service is handled like a connect that keeps failing: the same twenty retries and
// the same -19.
TEST_F(Context, NoServiceAtAllIsUnreachable) {
    cv::setCameraService(nullptr);
    EXPECT_EQ(-19, ctx->openCamera(6, 752, 480));
    EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, kCam, "Retry openCamera 20\n"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kCam, "Unable to connect to CameraService\n"));
}

// A camera with no size list is refused after connecting. The connection stays, a second
// openCamera only reports that it is already open, and startPreview still refuses because the
// context never became active; closeCamera then disconnects.
TEST_F(Context, RefusedSizeKeepsTheCameraButNotTheContext) {
    cameras.addCamera(kCameraId, nullptr); // no supported-sizes parameter
    EXPECT_EQ(-19, ctx->openCamera(6, 752, 480));
    EXPECT_TRUE(log.contains(ANDROID_LOG_FATAL, kCam, "Preview SIZE does not match scanner one!"));
    EXPECT_TRUE(cameras.connected(kCameraId));

    EXPECT_EQ(0, ctx->openCamera(6, 752, 480));
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kCam, "Camera already open! \n"));
    EXPECT_EQ(-19, ctx->startPreview());
    EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, kCam,
                             "Preview already running or camera not active! \n"));
    EXPECT_EQ(0, ctx->closeCamera());
    EXPECT_FALSE(cameras.connected(kCameraId));
}

// Closing with no connection answers -19 rather than 0.
TEST_F(Context, CloseWithoutConnectionAnswersNoDevice) {
    EXPECT_EQ(-19, ctx->closeCamera());
}

// Parameters go out on the first start after open or stop, carrying the requested size beside the
// camera's own list. resumePreview restarts the camera without sending them, hence three starts
// but only two parameter sends.
TEST_F(Context, ParametersAreSentOnceAfterEveryStop) {
    cameras.addCamera(kCameraId, "640x480,752x480");
    ASSERT_EQ(0, ctx->openCamera(6, 752, 480));
    ASSERT_EQ(0, ctx->startPreview());
    EXPECT_EQ(-19, ctx->startPreview()); // already running
    EXPECT_EQ("752x480", cameras.previewSize(kCameraId));
    ASSERT_EQ(0, ctx->stopPreview());
    ASSERT_EQ(0, ctx->startPreview());
    ASSERT_EQ(0, ctx->resumePreview());
    EXPECT_EQ(3, cameras.startPreviewCalls(kCameraId));
    EXPECT_EQ(2u, cameras.sentParameters(kCameraId).size());
    EXPECT_EQ("preview-size=752x480;preview-size-values=640x480,752x480",
              cameras.sentParameters(kCameraId)[0]);
    EXPECT_EQ(1, ctx->getNumberOfCameras());
}

// startPreview ORs the setParameters status with the camera's start status, so -22 | 0 gives -22
// while the camera's start itself still runs.
TEST_F(Context, FailedStartAnswersTheOredStatus) {
    cameras.addCamera(kCameraId, "752x480");
    ASSERT_EQ(0, ctx->openCamera(6, 752, 480));
    cameras.setParametersStatus(kCameraId, -22);
    EXPECT_EQ(-22, ctx->startPreview());
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kCam, "Preview start failed! \n"));
    EXPECT_TRUE(cameras.previewRunning(kCameraId)); // the camera's own start went through

    // Parameters are not sent again until a stop; now the camera's start fails.
    ctx->stopPreview();
    cameras.setParametersStatus(kCameraId, 0);
    cameras.setStartPreviewStatus(kCameraId, -38);
    EXPECT_EQ(-38, ctx->startPreview());
    // The second send belongs to this failed start; the retry below sends nothing because no stop
    // came between them.
    EXPECT_EQ(2u, cameras.sentParameters(kCameraId).size());
    cameras.setStartPreviewStatus(kCameraId, 0);
    EXPECT_EQ(0, ctx->startPreview());
    EXPECT_EQ(2u, cameras.sentParameters(kCameraId).size());
}

// The frame path, fed directly as the camera client would.
class FramePath : public Context {
  protected:
    // A frame size of 4x2 means 8 expected bytes; the callback records the word and buffer it is
    // handed, and 0x1234 is the word it must get back.
    FramePath() {
        CameraContext::sWidth = 4;
        CameraContext::sHeight = 2;
        ctx->setFrameCallback(
                [](size_t word, void* buffer) {
                    sWord = word;
                    sFilled = buffer;
                },
                0x1234);
    }
    // Feeds a frame of size bytes, all set to value, as a preview frame unless another message
    // type is given.
    void post(size_t size, uint8_t value, int32_t msg = CAMERA_MSG_PREVIEW_FRAME) {
        ctx->postData(msg, frame(size, value), nullptr);
    }

    // These are statics because the callback lambdas capture nothing.
    static inline size_t sWord = 0;
    static inline void* sFilled = nullptr;
    // Eight bytes, one 4x2 luminance plane.
    uint8_t buffer[8] = {};
};

// A 12-byte frame is longer than the 8 bytes needed, and only those 8 are copied; delivery clears
// the request, so the next frame, counted as 2, is skipped.
TEST_F(FramePath, RequestedFrameFillsTheBufferOnce) {
    ctx->enablePreviewCallbacks();
    ctx->setFrameBuffer(buffer);
    post(12, 0xAB);
    EXPECT_EQ(buffer, sFilled);
    EXPECT_EQ(0x1234u, sWord);
    EXPECT_THAT(buffer, testing::Each(0xAB));
    EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, kCam, "+++ BufNum to KDX 1 ++"));
    EXPECT_FALSE(ctx->frameRequested());

    sFilled = nullptr;
    post(12, 0xCD);
    EXPECT_EQ(nullptr, sFilled);
    EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, kCam, "+++ Skipping not requested frame 2 ++"));
}

// skipFrame(1) drops the first frame even with a buffer waiting, but that frame still counts, so
// the served one is number 2.
TEST_F(FramePath, SkipCountConsumesTheFirstFrames) {
    ctx->enablePreviewCallbacks();
    ctx->skipFrame(1);
    ctx->setFrameBuffer(buffer);
    post(8, 1);
    EXPECT_EQ(nullptr, sFilled);
    EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, kCam, "+++  Skipped invalid mNumSkip 1 on 1 ++"));
    post(8, 2);
    EXPECT_EQ(buffer, sFilled);
    EXPECT_EQ(2, buffer[0]);
    EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, kCam, "+++ BufNum to KDX 2 ++"));
}

// stopPreview resets the skip count to zero, so the first frame after it is served.
TEST_F(FramePath, StopPreviewClearsTheSkipCount) {
    ctx->enablePreviewCallbacks();
    ctx->skipFrame(3);
    ctx->stopPreview();
    ctx->setFrameBuffer(buffer);
    post(8, 1);
    EXPECT_EQ(buffer, sFilled);
}

// Frames before enablePreviewCallbacks are dropped but counted; a compressed-image message is
// neither served nor counted, so the next preview frame is number 2; after disabling, a set buffer
// stays unfilled.
TEST_F(FramePath, FramesWithoutCallbacksOrOfOtherKindsAreIgnored) {
    ctx->setFrameBuffer(buffer);
    post(8, 1);
    EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, kCam, "+++ Skipping unnecessary frame ++"));
    post(8, 2, CAMERA_MSG_COMPRESSED_IMAGE); // not counted
    ctx->enablePreviewCallbacks();
    post(8, 3);
    EXPECT_EQ(3, buffer[0]);
    EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, kCam, "+++ BufNum to KDX 2 ++"));
    ctx->disablePreviewCallbacks();
    ctx->setFrameBuffer(buffer);
    post(8, 4);
    EXPECT_EQ(3, buffer[0]);
}

// A 7-byte frame is under the 8 expected and is dropped with the request left standing; a null
// memory likewise leaves it standing, and the next full frame is served.
TEST_F(FramePath, ShortFrameIsDroppedAndTheRequestKept) {
    ctx->enablePreviewCallbacks();
    ctx->setFrameBuffer(buffer);
    post(7, 1);
    EXPECT_EQ(nullptr, sFilled);
    EXPECT_TRUE(ctx->frameRequested());
    EXPECT_EQ(1, log.count("Dropping frame 1: 7 bytes, 4x2 expected"));
    ctx->postData(CAMERA_MSG_PREVIEW_FRAME, nullptr, nullptr);
    EXPECT_TRUE(ctx->frameRequested());
    post(8, 5);
    EXPECT_EQ(buffer, sFilled);
}

// The hand-off thread is woken from within a delivery (the callback asks for the next frame):
// its request must not wait for that delivery to end.
TEST_F(FramePath, RequestMadeDuringADeliveryWaitsForNoneAndIsServedNext) {
    // These are statics so the captureless callback can reach the context and report back.
    static CameraContext* sContext;
    static uint8_t sNext[8];
    static bool sRequestWaited;
    sContext = ctx.get();
    sRequestWaited = true;
    ctx->setFrameCallback(
            [](size_t, void* filled) {
                sFilled = filled;
                auto requested = std::make_shared<std::promise<void>>();
                // Another thread asks for the next frame while the delivery is still inside the
                // callback; if setFrameBuffer waited for the delivery to finish, the 10 s wait
                // below would time out.
                std::thread([requested] {
                    sContext->setFrameBuffer(sNext);
                    requested->set_value();
                }).detach();
                sRequestWaited = requested->get_future().wait_for(std::chrono::seconds(10)) ==
                                 std::future_status::timeout;
            },
            0);
    ctx->enablePreviewCallbacks();
    ctx->setFrameBuffer(buffer);
    post(8, 1);
    EXPECT_EQ(buffer, sFilled);
    ASSERT_FALSE(sRequestWaited);
    // The request made during delivery survives it, so the next frame fills sNext and leaves the
    // first buffer holding 1.
    EXPECT_TRUE(ctx->frameRequested());
    post(8, 2);
    EXPECT_EQ(sNext, sFilled);
    EXPECT_THAT(sNext, testing::Each(2));
    EXPECT_THAT(buffer, testing::Each(1));
}

// clearFrameBuffer withdraws the request, so the frame neither reaches the callback nor touches
// the buffer.
TEST_F(FramePath, ClearedRequestIsNotServed) {
    ctx->enablePreviewCallbacks();
    ctx->setFrameBuffer(buffer);
    ctx->clearFrameBuffer();
    post(8, 1);
    EXPECT_EQ(nullptr, sFilled);
    EXPECT_EQ(0, buffer[0]);
}

// CAMERA_MSG_FOCUS is 4, giving "Notify cb: 4 1 0". An ext1 of 1 logs AutoFocus OK and 0 logs
// FAIL, a combined focus and shutter message logs both, and the error message logs at error level.
TEST_F(Context, NotificationsAreOnlyLogged) {
    ctx->notify(CAMERA_MSG_FOCUS, 1, 0);
    ctx->notify(CAMERA_MSG_FOCUS | CAMERA_MSG_SHUTTER, 0, 0);
    ctx->notify(CAMERA_MSG_ERROR, 100, 0);
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kCam, "Notify cb: 4 1 0\n"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kCam, "AutoFocus OK \n"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kCam, "AutoFocus FAIL \n"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kCam, "Shutter done \n"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kCam, "Camera Test CAMERA_MSG_ERROR\n"));
    // Every member traces its entry with line and signature.
    int traces = 0;
    // A trace line starts with ":(" and names the full signature; three notify calls give three
    // such lines.
    for (const LogLine& line : log.lines()) {
        if (line.priority == ANDROID_LOG_INFO && line.tag == kCam &&
            line.text.rfind(":(", 0) == 0 &&
            line.text.find("CameraContext::notify(int32_t, int32_t, int32_t)():") !=
                    std::string::npos) {
            ++traces;
        }
    }
    EXPECT_EQ(3, traces);
}

// At 3x2, only 6 bytes are written even from a 9-byte frame; a 5-byte or null frame answers -22
// (EINVAL).
TEST_F(Context, SaveFileWritesOneLuminancePlane) {
    CameraContext::sWidth = 3;
    CameraContext::sHeight = 2;
    const std::string path = root.path("/frame.raw");
    EXPECT_EQ(0, ctx->saveFile(frame(9, 0x42), path.c_str()));
    EXPECT_EQ(std::string(6, 0x42), root.read("/frame.raw"));
    EXPECT_EQ(-22, ctx->saveFile(frame(5, 0x42), path.c_str()));
    EXPECT_EQ(-22, ctx->saveFile(nullptr, path.c_str()));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kCam, "Buffer pointer is invalid\n"));
    // A missing directory answers -2 (ENOENT); writing to a file linked to /dev/full fails with
    // errno 28 (ENOSPC), which is logged, and answers -38.
    EXPECT_EQ(-2, ctx->saveFile(frame(9, 0), root.path("/missing/frame.raw").c_str()));
    root.linkToDevFull("/full.raw");
    EXPECT_EQ(-38, ctx->saveFile(frame(9, 0), root.path("/full.raw").c_str()));
    EXPECT_TRUE(
            log.contains(ANDROID_LOG_ERROR, kCam, "Bad Write error (28)No space left on device\n"));
}

} // namespace
} // namespace imagertest
