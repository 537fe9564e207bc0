// The bridge's objects as libKDX reaches them: every call goes through a slot position of the
// scanning library's interfaces (kdx_slots.c), not through the C++ declarations the bridge is
// compiled from, so an operation declared in the wrong place fails here.
#include <string.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CKDXFerroxMobileStub.h"
#include "CKDXMobileStub.h"
#include "CKDXStorageFileSystem.h"
#include "CKDXZirraSpiMobileStub.h"
#include "bridge_test_support.h"
#include "camera_test_support.h"
#include "cv/clock.h"
#include "cvtest/fake_kdx.h"
#include "cvtest/fake_spidev.h"
#include "kdx_slots.h"

namespace scantokdx::test {
namespace {

// The operation named by the last entry trace of a stub under `tag`: "Class::Operation".
std::string lastTraced(const cvtest::LogCapture& log, const std::string& tag) {
    // Capture group 1 is an identifier, "::", an optional "~" for destructors and another
    // identifier followed by "(", so a traced line such as "CKDXMobileStub::CI_Start(...)" yields
    // "CKDXMobileStub::CI_Start".
    static const std::regex name(R"(([A-Za-z_]\w*::~?[A-Za-z_]\w*)\()");
    std::string traced = "<none>";
    std::smatch m;
    // Every matching line overwrites `traced`, so the last verbose line under `tag` wins; within
    // one line `regex_search` takes the first match.
    for (const cvtest::LogLine& line : log.lines()) {
        if (line.priority == ANDROID_LOG_VERBOSE && line.tag == tag &&
            std::regex_search(line.text, m, name)) {
            traced = m[1];
        }
    }
    return traced;
}

TEST(StorageSlots, EachPositionDoesItsOwnOperation) {
    constexpr char kArea[] = "/data/kdx/sector0";
    cvtest::DeviceRoot root;
    // The area file starts as the six bytes 01 to 06, so every later expectation is a byte-by-byte
    // edit of these.
    root.write(kArea, std::string("\x01\x02\x03\x04\x05\x06", 6));
    CKDXStorageFileSystem area(0, root.path(kArea).c_str());
    // The cast to the interface is needed because the stub inherits several interfaces, and only
    // the interface subobject begins with that interface's table.
    void* storage = static_cast<IKDX_StorageInterface*>(&area);

    ASSERT_EQ(1, kdx_storage_open(storage, 1));
    char data[] = "xy";
    // Writing "xy" at offset 2 replaces bytes 2 and 3, giving 01 02 'x' 'y' 05 06, which is
    // checked after the flush.
    EXPECT_EQ(2, kdx_storage_write(storage, 2, data, 2));
    EXPECT_EQ(1, kdx_storage_flush(storage));
    EXPECT_EQ(std::string("\x01\x02xy\x05\x06", 6), root.read(kArea));

    char back[4] = {};
    // Three bytes from offset 1 are 02 'x' 'y', so the read slot sees the write slot's data.
    EXPECT_EQ(3, kdx_storage_read(storage, 1, back, 3));
    EXPECT_EQ(std::string("\x02xy"), std::string(back, 3));

    EXPECT_EQ(1, kdx_storage_erase_all(storage));
    EXPECT_EQ(1, kdx_storage_flush(storage));
    // Erasing turns every byte into 0xFF and keeps the size at six.
    EXPECT_EQ(std::string(6, '\xff'), root.read(kArea));

    kdx_storage_close(storage);
    // After the close slot runs, the read slot returns -1.
    EXPECT_EQ(-1, kdx_storage_read(storage, 0, back, 1));
}

class CameraStubSlots : public testing::Test {
  protected:
    // The fake imager is reset before the engine opens, so recorded calls and counts start from
    // zero in each test.
    void SetUp() override {
        loadStandInImager();
        fakeimager::reset();
        std::optional<ImagerEngine> engine = ImagerEngine::open();
        ASSERT_TRUE(engine.has_value());
        stub = std::make_unique<CKDXMobileStub>(std::move(*engine));
    }
    std::string traced() const { return lastTraced(log, "CV-scanToKDX_Stub"); }

    cvtest::LogCapture log;
    std::unique_ptr<CKDXMobileStub> stub;
};

TEST_F(CameraStubSlots, I2cPositions) {
    // Casting the same stub to different interfaces gives different addresses, each starting with
    // its own table; positions restart at 0 per interface.
    void* i2c = static_cast<IKDX_I2CInterface*>(stub.get());
    EXPECT_EQ(1, kdx_i2c_init(i2c));
    EXPECT_EQ("CKDXMobileStub::I2C_Init", traced());
    EXPECT_EQ(1, kdx_i2c_deinit(i2c));
    EXPECT_EQ("CKDXMobileStub::I2C_Deinit", traced());

    // The queued bytes are what the fake imager returns on its next read; the check of reply[1]
    // shows they reached the caller's buffer.
    fakeimager::setReadReply({0x40, 0x80});
    uint8_t reply[2] = {};
    EXPECT_EQ(1, kdx_i2c_read(i2c, 0x5C, reply, 2));
    EXPECT_EQ("CKDXMobileStub::I2C_Read", traced());
    EXPECT_EQ(0x80, reply[1]);

    const uint8_t command[3] = {0x40, 0x24, 0x4E};
    EXPECT_EQ(1, kdx_i2c_write(i2c, 0x5C, command, 3));
    EXPECT_EQ("CKDXMobileStub::I2C_Write", traced());
    ASSERT_EQ(1u, fakeimager::calls("write_command").size());
    // The stub hands the three command bytes over unchanged, as exactly one `write_command` call.
    EXPECT_EQ((std::vector<uint8_t>{0x40, 0x24, 0x4E}),
              fakeimager::calls("write_command")[0].bytes);
}

TEST_F(CameraStubSlots, CameraAndAllocatorPositions) {
    void* camera = static_cast<IKDX_CameraInterface*>(stub.get());
    void* allocator = static_cast<IKDX_BuffersAllocator*>(stub.get());
    stub->SetPackageName("com.corvane.scan");

    const uint32_t size[2] = {480, 640}; // height, width
    EXPECT_EQ(1, kdx_camera_init(camera, size));
    EXPECT_EQ("CKDXMobileStub::CI_Init", traced());
    ASSERT_EQ(1u, fakeimager::calls("init").size());
    // The record arrives as {height 480, width 640}, but the fake imager records {640, 480}: the
    // stub passes width first.
    EXPECT_EQ((std::vector<long>{640, 480}), fakeimager::calls("init")[0].args);

    EXPECT_EQ(1, kdx_camera_start(camera));
    EXPECT_EQ("CKDXMobileStub::CI_Start", traced());
    EXPECT_EQ(1, kdx_camera_stop(camera));
    EXPECT_EQ("CKDXMobileStub::CI_Stop", traced());

    cvtest::kdx::RecordingCameraClient client;
    kdx_camera_register_notify_client(camera, static_cast<IKDX_CameraNotifyClient*>(&client));
    EXPECT_EQ("CKDXMobileStub::CI_RegisterNotifyClient", traced());

    void* buffer = nullptr;
    // The buffer pointer comes back through the out-parameter and must be the fake imager's first
    // pool buffer.
    EXPECT_EQ(1, kdx_allocator_create_buffer(allocator, &buffer));
    EXPECT_EQ("CKDXMobileStub::CreateBuffer", traced());
    EXPECT_EQ(fakeimager::poolBuffer(0), buffer);

    kdx_camera_acquire_frame(camera, buffer);
    EXPECT_EQ("CKDXMobileStub::CI_AcquireFrame", traced());
    EXPECT_EQ(1u, fakeimager::calls("acquire_frame").size());
    // Completing the acquired frame notifies the client registered above exactly once, which shows
    // the registration and acquire slots reached the same stub state.
    ASSERT_TRUE(fakeimager::deliverFrame());
    EXPECT_EQ(1u, client.notifications().size());

    // The 64 zeroed bytes are room for whatever record `GetBufferInfo` fills.
    char info[64] = {};
    EXPECT_EQ(1, kdx_allocator_get_buffer_info(allocator, info));
    EXPECT_EQ("CKDXMobileStub::GetBufferInfo", traced());
    kdx_allocator_cache_invalidate(allocator, buffer);
    EXPECT_EQ("CKDXMobileStub::CacheInvalidate", traced());
    EXPECT_EQ(1, kdx_allocator_destroy_buffer(allocator, buffer));
    EXPECT_EQ("CKDXMobileStub::DestroyBuffer", traced());
    // Destroying the same buffer a second time is refused with -1.
    EXPECT_EQ(-1, kdx_allocator_destroy_buffer(allocator, buffer));

    kdx_camera_hardware_reset(camera);
    EXPECT_EQ("CKDXMobileStub::CI_HardwareReset", traced());
    EXPECT_EQ(1, kdx_camera_deinit(camera));
    EXPECT_EQ("CKDXMobileStub::CI_Deinit", traced());
    EXPECT_EQ(1u, fakeimager::calls("deinit").size());
}

TEST(SerialStubSlots, EachPositionDoesItsOwnOperation) {
    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
    makeEngineNodes(root);
    CKDXFerroxMobileStub stub;
    void* usart = static_cast<IKDX_USART_ScanengineInterface*>(&stub);

    char name[16];
    // Pre-filling with 'x' shows how many bytes the call writes: "/dev/ttyO3", its terminator, and
    // the twelfth byte still 'x', so exactly eleven bytes are written.
    memset(name, 'x', sizeof(name));
    kdx_usart_get_port_name(usart, name);
    EXPECT_EQ(0, memcmp(name, "/dev/ttyO3\0x", 12));

    cv_clock_set_virtual(1);
    const uint64_t start = cv_clock_now_ns();
    kdx_usart_hardware_reset(usart);
    // On the virtual clock the serial reset takes exactly 20 ms (20000000 ns) of waiting.
    EXPECT_EQ(20000000u, cv_clock_now_ns() - start);
    EXPECT_EQ(written('1'), root.read(node("power_enable")));

    void* illumination = kdx_usart_get_io_handler(usart, KDX_USART_ILLUMINATION);
    ASSERT_EQ(static_cast<void*>(stub.GetIOHandler(KDX_USART_ILLUMINATION)), illumination);
    EXPECT_EQ(nullptr, kdx_usart_get_io_handler(usart, 2));

    kdx_usart_io_set_state(illumination, KDX_USART_ACTIVE);
    // Setting the illumination line active writes '0' to the node, so this line is active-low;
    // writing "1" below reads back as inactive.
    EXPECT_EQ(written('0'), root.read(node("laser_enable")));
    root.write(node("laser_enable"), "1\n");
    EXPECT_EQ(KDX_USART_INACTIVE, kdx_usart_io_get_state(illumination));
    // The trace shows that position 1 of the I/O object reached `CKDXFerroxIO::GetState`, logged
    // under the stub's tag.
    EXPECT_EQ("CKDXFerroxIO::GetState", lastTraced(log, "CV-CKDXFerroxMobileStub"));
}

TEST(SpiStubSlots, EachPositionDoesItsOwnOperation) {
    constexpr char kSpidev[] = "/dev/spidev2.0";
    cvtest::DeviceRoot root;
    makeEngineNodes(root);
    auto spidev = std::make_shared<cvtest::FakeSpidev>();
    cv::registerFakeDevice(kSpidev, spidev);
    auto ready = std::make_shared<cv::FakeDevice>();
    cv::registerFakeDevice(node("ready").c_str(), ready);
    cvtest::kdx::RecordingIoClient client; // outlives the stub's watcher
    {
        // The stub lives in this inner scope so that it and its line watcher are destroyed before
        // the fake devices are unregistered below.
        CKDXZirraSpiMobileStub stub;
        void* spi = static_cast<IKDX_SPI_ScanengineInterface*>(&stub);

        // {mode 3, 8 bits, 1000000 Hz}; the fake device records the mode and the maximum speed.
        const uint32_t params[3] = {3, 8, 1000000};
        EXPECT_EQ(1, kdx_spi_init(spi, params));
        EXPECT_EQ(3, spidev->mode());
        EXPECT_EQ(1000000u, spidev->maxSpeedHz());

        spidev->setResponder([](const cvtest::FakeSpidev::Transfer&) {
            return std::vector<uint8_t>{0xA1, 0xA2};
        });
        spidev->setMessageResult(1);
        const uint8_t tx[2] = {0x10, 0x20};
        uint8_t rx[2] = {};
        // With the responder answering A1 A2 and the message result set to 1, the transfer returns
        // the length 2 and fills `rx`.
        EXPECT_EQ(2, kdx_spi_transfer(spi, tx, rx, 2));
        EXPECT_EQ(0xA2, rx[1]);

        void* trigger = kdx_spi_get_io_handler(spi, KDX_SPI_TRIGGER_CTRL);
        ASSERT_EQ(static_cast<void*>(stub.GetIOHandler(KDX_SPI_TRIGGER_CTRL)), trigger);
        EXPECT_EQ(nullptr, kdx_spi_get_io_handler(spi, 5));
        kdx_spi_io_set_state(trigger, KDX_SPI_HIGH);
        // Unlike the serial illumination line, HIGH on the trigger writes '1': this line is not
        // inverted.
        EXPECT_EQ(written('1'), root.read(node("laser_enable")));
        root.write(node("laser_enable"), "0\n");
        EXPECT_EQ(KDX_SPI_LOW, kdx_spi_io_get_state(trigger));
        root.write(node("laser_enable"), "1\n");
        EXPECT_EQ(KDX_SPI_HIGH, kdx_spi_io_get_state(trigger));

        void* readyLine = kdx_spi_get_io_handler(spi, KDX_SPI_READY_TO_SEND);
        kdx_spi_io_register_status_changed_client(readyLine, static_cast<IKDX_IOClient*>(&client));
        root.write(node("ready"), "1\n");
        // Writing the node alone is not enough; `notify` signals the change the watcher waits on,
        // and `waitFor(1)` blocks until the first report arrives.
        ready->notify();
        const std::vector<cvtest::kdx::RecordingIoClient::Report> reports = client.waitFor(1);
        ASSERT_EQ(1u, reports.size());
        EXPECT_TRUE(reports[0].high);

        EXPECT_EQ(1, kdx_spi_deinit(spi));
        // After the deinit slot, a transfer is refused with -1.
        EXPECT_EQ(-1, kdx_spi_transfer(spi, tx, rx, 2));

        cv_clock_set_virtual(1);
        const uint64_t start = cv_clock_now_ns();
        kdx_spi_hardware_reset(spi);
        // The reset still runs after deinit, taking 2.2 s (2200000000 ns) on the virtual clock,
        // and ends with the power enabled.
        EXPECT_EQ(2200000000u, cv_clock_now_ns() - start);
        EXPECT_EQ(written('1'), root.read(node("power_enable")));
    }
    cv::unregisterFakeDevice(node("ready").c_str());
    cv::unregisterFakeDevice(kSpidev);
}

} // namespace
} // namespace scantokdx::test
