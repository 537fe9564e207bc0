/*
 * Tests the two ways the fake input device can go away, hangUp and unplug, as one parameterised
 * test each: clients see a hang-up, remaining data drains to end of file, and new opens fail with
 * ENODEV. It also checks that unplug leaves alone a descriptor number its client already closed
 * and that was then reused.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cvtest/fake_input_device.h"

namespace {

using cvtest::FakeInputDevice;

struct GoneCase {
    const char* name;
    void (FakeInputDevice::*gone)();
    short revents; // what a poll of a client reports afterwards
};

class FakeInputDeviceGone : public testing::TestWithParam<GoneCase> {};

TEST_P(FakeInputDeviceGone, ClientsSeeTheHangUpAndNewOpensFail) {
    FakeInputDevice device("/dev/input/event0", "gone");
    const int fd = device.open(O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    device.send(FakeInputDevice::valueSample(EV_ABS, ABS_X, 1));
    (device.*GetParam().gone)();

    pollfd entry = {fd, POLLIN, 0};
    ASSERT_EQ(1, poll(&entry, 1, 0));
    // A hang-up leaves the queued sample readable, so POLLIN comes with POLLHUP. An unplug reports
    // only POLLHUP.
    EXPECT_EQ(GetParam().revents, entry.revents);
    // Unread records are still read before the end of the file, unless unplugged.
    input_event records[4];
    ssize_t bytes;
    while ((bytes = read(fd, records, sizeof(records))) > 0) {
    }
    // The descriptor is nonblocking, yet reading past the last record gives end of file (0), not
    // an EAGAIN failure.
    EXPECT_EQ(0, bytes);
    EXPECT_EQ(FD_CLOEXEC, fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(-1, device.open(O_RDONLY));
    EXPECT_EQ(ENODEV, errno);
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(
        Kinds, FakeInputDeviceGone,
        testing::Values(GoneCase{"HangUp", &FakeInputDevice::hangUp, POLLIN | POLLHUP},
                        GoneCase{"Unplug", &FakeInputDevice::unplug, POLLHUP}),
        [](const testing::TestParamInfo<GoneCase>& info) { return info.param.name; });

TEST(FakeInputDevice, UnplugLeavesADescriptorClosedByItsOwnerAlone) {
    FakeInputDevice device("/dev/input/event0", "gone");
    const int fd = device.open(O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    close(fd);
    int other[2];
    ASSERT_EQ(0, pipe(other)); // may take the closed number
    device.unplug();
    // Had unplug acted on the reused number, this pipe would be disturbed and the write or read
    // would fail.
    ASSERT_EQ(1, write(other[1], "x", 1));
    char byte = 0;
    EXPECT_EQ(1, read(other[0], &byte, 1));
    close(other[0]);
    close(other[1]);
}

} // namespace
