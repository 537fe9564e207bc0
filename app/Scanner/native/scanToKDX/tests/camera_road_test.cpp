// Frames through the camera stub on the staged engine access (libimagerport2.so), the test
// camera service and the stand-in libKDX, with the threads of a unit: libKDX's worker, the
// engine's hand-off thread and the camera service's delivery thread. The Java tests walk the
// same road from the natives; this one also runs in the sanitizer builds.
#include <dlfcn.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_test_support.h"
#include "bridge_unit.h"
#include "cv/clock.h"
#include "cvtest/fake_camera_service.h"
#include "cvtest/fake_i2c_engine.h"
#include "cvtest/symbols.h"

namespace scantokdx::test {
namespace {

namespace kdx = cvtest::kdx;

constexpr int kCamera = 1;
constexpr int kWidth = 752;
constexpr int kHeight = 480;
constexpr int kFrames = 5;

using CameraRoad = BridgeUnit;

TEST_F(CameraRoad, FramesFlowWhileLibKdxAsksForTheNextOneInItsNotification) {
    // Loaded by its path first: the sanitizer runtime's dlopen does not search the test's run
    // path, and the stub's dlopen by name finds the loaded copy.
    ASSERT_NE(nullptr, dlopen(cvtest::stagedPath("system/lib/libimagerport2.so").c_str(),
                              RTLD_NOW | RTLD_GLOBAL))
            << dlerror();
    cv_clock_set_virtual(1);
    cvtest::FakeCameraService cameras;
    cameras.addCamera(kCamera, "640x480,752x480");
    const auto engine = cvtest::FakeI2cEngine::install();
    setReaderType(6);
    ASSERT_TRUE(connect());
    IKDX_CameraInterface* const camera = kdx::camera();
    IKDX_I2CInterface* const i2c = kdx::i2c();

    // libKDX's client asks for the next buffer from within each notification.
    std::vector<void*> buffers;
    std::atomic<int> notified{0};
    kdx::RecordingCameraClient client;
    client.onNotify = [&](IKDX_I2CInterface*) {
        const int next = ++notified;
        if (next < kFrames) camera->CI_AcquireFrame(buffers[static_cast<size_t>(next)]);
    };
    const kdx::CameraSetUp setUp = kdx::setUpCamera(&client, kWidth, kHeight, 6);
    ASSERT_EQ(1, setUp.initAnswer);
    ASSERT_EQ(6u, setUp.buffers.size());
    buffers = setUp.buffers;
    EXPECT_EQ(kPackage, cameras.connects().at(0).clientName);

    ASSERT_EQ(1, scanEnable());
    int started = 0;
    kdx::runOnWorker([&] {
        started = camera->CI_Start();
        camera->CI_AcquireFrame(buffers[0]);
    });
    ASSERT_EQ(1, started);

    // Meanwhile libKDX's worker maps buffers and sends engine commands.
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        kdx::runOnWorker([&] {
            auto* allocator = kdx::buffersAllocator();
            const KDX_BYTE command[] = {0x41, 0xBF};
            while (!stop) {
                void* buffer = nullptr;
                allocator->CreateBuffer(&buffer);
                i2c->I2C_Write(0x5C, command, sizeof(command), 0);
            }
        });
    });

    // Frames until each of the first five buffers got one; the seed of each copied frame.
    std::vector<int> seeds;
    for (int seed = 1; seed < 2000 && static_cast<int>(seeds.size()) < kFrames; ++seed) {
        const int before = notified;
        ASSERT_TRUE(cameras.sendPreviewFrame(kCamera, cvtest::nv21Frame(kWidth, kHeight, seed)));
        if (notified > before) seeds.push_back(seed);
        if (notified == before) std::this_thread::yield();
    }
    stop = true;
    busy.join();

    ASSERT_EQ(static_cast<size_t>(kFrames), seeds.size());
    for (int k = 0; k < kFrames; ++k) {
        const std::vector<uint8_t> frame = cvtest::nv21Frame(kWidth, kHeight, seeds[k]);
        EXPECT_EQ(0, memcmp(frame.data(), buffers[static_cast<size_t>(k)], kWidth * kHeight))
                << "buffer " << k;
    }
    for (const auto& notification : client.notifications()) {
        EXPECT_EQ(i2c, notification.source);
        EXPECT_NE(std::this_thread::get_id(), notification.thread);
    }
    EXPECT_FALSE(engine->messages().empty());

    int stopped = 0;
    kdx::runOnWorker([&] { stopped = camera->CI_Stop(); });
    EXPECT_EQ(1, stopped);
    EXPECT_EQ(1, scanDisable());
    EXPECT_FALSE(cameras.connected(kCamera));

    // Unloading switches the engine off and ends its hand-off thread.
    android::unregister_scanner_GenericKDXScanner(nullptr);
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, "CV-SE_HAL",
                             "sem_wait failed with 0, force exit dqbuf_thread\n"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, "CV-SE_HAL", " Deallocate_dma_buffers \n"));
}

} // namespace
} // namespace scantokdx::test
