#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cv/device_io.h"
#include "cv/device_root.h"
#include "cv/fake_device.h"
#include "cvtest/device_root.h"

namespace {

struct RecordingDevice : cv::FakeDevice {
    int ioctl(unsigned long request, void* arg) override {
        requests.push_back(request);
        *static_cast<int*>(arg) = 42;
        return 7;
    }
    std::vector<unsigned long> requests;
};

class DeviceIo : public testing::Test {
  protected:
    int openNode(const char* devicePath) {
        root.write(devicePath, "0\n");
        const int fd = open(cv::devicePath(devicePath).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        fds.push_back(fd);
        return fd;
    }
    void TearDown() override {
        for (int fd : fds)
            close(fd);
    }
    cvtest::DeviceRoot root;
    std::vector<int> fds;
};

TEST_F(DeviceIo, IoctlOnAFakedNodeReachesItsFake) {
    auto spi = std::make_shared<RecordingDevice>();
    const int fd = openNode("/dev/spidev2.0");
    const int other = openNode("/dev/other");
    cv::registerFakeDevice("/dev/spidev2.0", spi);

    int value = 0;
    EXPECT_EQ(7, cv_ioctl(fd, 0x40016b01, &value));
    EXPECT_EQ(42, value);
    EXPECT_EQ(std::vector<unsigned long>{0x40016b01}, spi->requests);

    // Other descriptors make the real call.
    EXPECT_EQ(0, cv_ioctl(other, FIONREAD, &value));
    EXPECT_EQ(2, value);

    cv::unregisterFakeDevice("/dev/spidev2.0");
    EXPECT_EQ(0, cv_ioctl(fd, FIONREAD, &value));
    EXPECT_EQ(1u, spi->requests.size());
}

TEST_F(DeviceIo, FakeWithoutAnIoctlAnswersNotATty) {
    cv::registerFakeDevice("/dev/i2c", std::make_shared<cv::FakeDevice>());
    int value;
    errno = 0;
    EXPECT_EQ(-1, cv_ioctl(openNode("/dev/i2c"), 0x0707, &value));
    EXPECT_EQ(ENOTTY, errno);
}

TEST_F(DeviceIo, PollReportsEachChangeOnceBesideRealDescriptors) {
    auto line = std::make_shared<cv::FakeDevice>();
    const int fd = openNode("/sys/devices/platform/cv-scan/ready");
    cv::registerFakeDevice("/sys/devices/platform/cv-scan/ready", line);
    int wake[2];
    ASSERT_EQ(0, pipe(wake));

    pollfd fds[2] = {{fd, POLLPRI, 0}, {wake[0], POLLIN, 0}};
    EXPECT_EQ(0, cv_poll(fds, 2, 0));

    std::thread changer([&] { line->notify(); });
    EXPECT_EQ(1, cv_poll(fds, 2, 5000));
    changer.join();
    EXPECT_EQ(POLLPRI | POLLERR, fds[0].revents);
    EXPECT_EQ(0, fds[1].revents);
    EXPECT_EQ(0, cv_poll(fds, 2, 0)); // consumed

    ASSERT_EQ(1, write(wake[1], "x", 1));
    EXPECT_EQ(1, cv_poll(fds, 2, 5000));
    EXPECT_EQ(0, fds[0].revents);
    EXPECT_EQ(POLLIN, fds[1].revents);
    close(wake[0]);
    close(wake[1]);
}

} // namespace
