/*
 * Checks that device paths are the test root put in front of a fixed path, both through the C call
 * that fills a caller buffer and through the C++ call that returns a string, and that the root is
 * read only once per process.
 */
#include <errno.h>
#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "cv/device_root.h"
#include "cvtest/device_root.h"

TEST(DeviceRoot, PutsTheRootInFrontOfFixedPaths) {
    cvtest::DeviceRoot root;
    char out[256];
    ASSERT_EQ(0, cv_device_path("/sys/class/power_supply", out, sizeof(out)));
    EXPECT_EQ(root.dir() + "/sys/class/power_supply", out);
    EXPECT_EQ(root.dir() + "/dev/ttyO3", cv::devicePath("/dev/ttyO3"));
}

TEST(DeviceRoot, RefusesABufferTooSmall) {
    cvtest::DeviceRoot root;
    const std::string expected = root.dir() + "/sys/x";
    std::string out(expected.size(), 'z'); // one byte short of the terminator
    EXPECT_EQ(-ENAMETOOLONG, cv_device_path("/sys/x", out.data(), out.size()));
    // A refused call still leaves an empty string in the buffer rather than a cut path.
    EXPECT_EQ('\0', out[0]);
}

TEST(DeviceRoot, IsReadOncePerProcess) {
    cvtest::DeviceRoot root;
    const std::string before = cv::devicePath("/proc/1/comm");
    setenv("CV_DEVICE_ROOT", "/elsewhere", 1);
    EXPECT_EQ(before, cv::devicePath("/proc/1/comm"));
}
