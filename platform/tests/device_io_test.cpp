/*
 * Tests device interposition in cv_ioctl, cv_poll, cv_mount, cv_umount and cv_open_device. Calls
 * on descriptors or paths of a node under the device root with a registered FakeDevice go to that
 * fake, and the tests check that the other descriptors and paths shown make the real call. The
 * DeviceIo fixture gives a temporary cvtest::DeviceRoot and closes the descriptors listed in fds
 * at teardown. RecordingDevice, MountingDevice and ServingDevice record what reaches them.
 */
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    // Writes 42 through arg as an int, so callers pass an int*. It returns 7.
    int ioctl(unsigned long request, void* arg) override {
        requests.push_back(request);
        *static_cast<int*>(arg) = 42;
        return 7;
    }
    std::vector<unsigned long> requests;
};

class DeviceIo : public testing::Test {
  protected:
    // Writes "0\n" (2 bytes) to the node, opens it, and lists the descriptor for TearDown.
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
    // Registered after both descriptors were opened, yet fd's ioctl below still reaches the fake.
    cv::registerFakeDevice("/dev/spidev2.0", spi);

    int value = 0;
    EXPECT_EQ(7, cv_ioctl(fd, 0x40016b01, &value));
    EXPECT_EQ(42, value);
    EXPECT_EQ(std::vector<unsigned long>{0x40016b01}, spi->requests);

    // Other descriptors make the real call.
    EXPECT_EQ(0, cv_ioctl(other, FIONREAD, &value));
    // FIONREAD counts the 2 bytes that openNode wrote.
    EXPECT_EQ(2, value);

    cv::unregisterFakeDevice("/dev/spidev2.0");
    // Unregistered, the same descriptor makes the real call, and the fake sees no further request.
    EXPECT_EQ(0, cv_ioctl(fd, FIONREAD, &value));
    EXPECT_EQ(1u, spi->requests.size());
}

TEST_F(DeviceIo, FakeWithoutAnIoctlAnswersNotATty) {
    cv::registerFakeDevice("/dev/i2c", std::make_shared<cv::FakeDevice>());
    int value;
    errno = 0;
    // A plain FakeDevice answers -1 with ENOTTY.
    EXPECT_EQ(-1, cv_ioctl(openNode("/dev/i2c"), 0x0707, &value));
    EXPECT_EQ(ENOTTY, errno);
}

TEST_F(DeviceIo, PollReportsEachChangeOnceBesideRealDescriptors) {
    auto line = std::make_shared<cv::FakeDevice>();
    const int fd = openNode("/sys/devices/platform/cv-scan/ready");
    cv::registerFakeDevice("/sys/devices/platform/cv-scan/ready", line);
    int wake[2];
    ASSERT_EQ(0, pipe(wake));

    // The fake sysfs node is watched for POLLPRI, a pipe for POLLIN.
    pollfd fds[2] = {{fd, POLLPRI, 0}, {wake[0], POLLIN, 0}};
    EXPECT_EQ(0, cv_poll(fds, 2, 0));

    // The notify from another thread wakes the 5-second poll.
    std::thread changer([&] { line->notify(); });
    EXPECT_EQ(1, cv_poll(fds, 2, 5000));
    changer.join();
    // A change is reported as POLLPRI | POLLERR, as the kernel reports a changed sysfs attribute.
    EXPECT_EQ(POLLPRI | POLLERR, fds[0].revents);
    EXPECT_EQ(0, fds[1].revents);
    EXPECT_EQ(0, cv_poll(fds, 2, 0)); // consumed

    ASSERT_EQ(1, write(wake[1], "x", 1));
    EXPECT_EQ(1, cv_poll(fds, 2, 5000));
    // The fake's revents is cleared when nothing changed.
    EXPECT_EQ(0, fds[0].revents);
    EXPECT_EQ(POLLIN, fds[1].revents);
    close(wake[0]);
    close(wake[1]);
}

struct MountingDevice : cv::FakeDevice {
    int mount(const char* target, const char* fstype, unsigned long flags, const void*) override {
        calls.push_back(std::string("mount ") + target + " " + fstype + " " +
                        std::to_string(flags));
        return 0;
    }
    int umount(const char* target, int flags) override {
        calls.push_back(std::string("umount ") + target + " " + std::to_string(flags));
        return 0;
    }
    std::vector<std::string> calls;
};

TEST_F(DeviceIo, MountOfAFakedNodeGoesToItsFakeAndSoDoesTheUnmount) {
    root.write("/dev/block/system", "");
    root.write("/dev/block/other", "");
    root.makeDir("/mnt/a");
    const std::string node = cv::devicePath("/dev/block/system");
    const std::string point = cv::devicePath("/mnt/a");
    auto disk = std::make_shared<MountingDevice>();
    cv::registerFakeDevice("/dev/block/system", disk);
    cv::registerFakeDevice("/dev/block/other", std::make_shared<cv::FakeDevice>());

    // MS_NODEV is 4 on Linux, which is the flags value recorded below.
    ASSERT_EQ(0, cv_mount(node.c_str(), point.c_str(), "ext4", MS_NODEV, ""));
    ASSERT_EQ(0, cv_umount(point.c_str(), 0));
    // The fake receives the mount point as its target.
    const std::vector<std::string> expected = {"mount " + point + " ext4 4",
                                               "umount " + point + " 0"};
    EXPECT_EQ(expected, disk->calls);

    // Unmounted once: the next unmount is the real call, on a directory mounted by nobody.
    EXPECT_EQ(-1, cv_umount(point.c_str(), 0));
    // A fake that is no block device refuses, and nothing is left to unmount.
    errno = 0;
    EXPECT_EQ(-1,
              cv_mount(cv::devicePath("/dev/block/other").c_str(), point.c_str(), "ext4", 0, ""));
    // A plain FakeDevice refuses the mount with ENOTBLK, and MountingDevice sees nothing.
    EXPECT_EQ(ENOTBLK, errno);
    EXPECT_EQ(2u, disk->calls.size());
}

TEST_F(DeviceIo, AnUnmountThatFollowsNoLinkLeavesTheLinkedMountAlone) {
    root.write("/dev/block/system", "");
    root.makeDir("/mnt/a");
    ASSERT_EQ(0, symlink(cv::devicePath("/mnt/a").c_str(), cv::devicePath("/mnt/link").c_str()));
    const std::string point = cv::devicePath("/mnt/a");
    const std::string link = cv::devicePath("/mnt/link");
    auto disk = std::make_shared<MountingDevice>();
    cv::registerFakeDevice("/dev/block/system", disk);
    ASSERT_EQ(0,
              cv_mount(cv::devicePath("/dev/block/system").c_str(), point.c_str(), "ext4", 0, ""));

    // The link is no mount point (the real call answers so); the mount point, reached through
    // its parent's link, is.
    EXPECT_EQ(-1, cv_umount(link.c_str(), UMOUNT_NOFOLLOW));
    ASSERT_EQ(0, symlink(cv::devicePath("/mnt").c_str(), cv::devicePath("/via").c_str()));
    // UMOUNT_NOFOLLOW concerns only the last component, so /via/a still resolves through the
    // parent's link.
    EXPECT_EQ(0, cv_umount(cv::devicePath("/via/a").c_str(), UMOUNT_NOFOLLOW));
    const std::vector<std::string> expected = {
            "mount " + point + " ext4 0",
            "umount " + cv::devicePath("/via/a") + " " + std::to_string(UMOUNT_NOFOLLOW)};
    EXPECT_EQ(expected, disk->calls);
    // Followed, the link reaches the mount point.
    ASSERT_EQ(0,
              cv_mount(cv::devicePath("/dev/block/system").c_str(), point.c_str(), "ext4", 0, ""));
    EXPECT_EQ(0, cv_umount(link.c_str(), 0));
    // Two mounts and two unmounts.
    EXPECT_EQ(4u, disk->calls.size());
}

// A directory is a mount point when its device differs from its parent's.
bool mounted(const std::string& dir) {
    struct stat inside;
    struct stat parent;
    return stat(dir.c_str(), &inside) == 0 && stat((dir + "/..").c_str(), &parent) == 0 &&
           inside.st_dev != parent.st_dev;
}

// The kernel's own answer, in a mount namespace of a child's own (needs root, as CI has).
TEST_F(DeviceIo, TheRealUnmountFollowsNoLinkWhenAskedNot) {
    root.makeDir("/victim");
    const std::string victim = cv::devicePath("/victim");
    const std::string link = cv::devicePath("/link");
    ASSERT_EQ(0, symlink(victim.c_str(), link.c_str()));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 77 means the namespace could not be set up, and the test is skipped; codes 1
        // to 3 name the step that failed.
        if (unshare(CLONE_NEWNS) != 0) _exit(77);
        // Making every mount private keeps the tmpfs below from reaching the parent's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        if (mount("tmpfs", victim.c_str(), "tmpfs", 0, "size=64k") != 0) _exit(77);
        if (!mounted(victim)) _exit(1);
        if (cv_umount(link.c_str(), UMOUNT_NOFOLLOW) != -1 || !mounted(victim)) _exit(2);
        if (cv_umount(link.c_str(), 0) != 0 || mounted(victim)) _exit(3);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of its own";
    EXPECT_EQ(0, WEXITSTATUS(status));
}

} // namespace

// A fake that serves opens with descriptors of its own; their ioctls come back to it.
struct ServingDevice : RecordingDevice {
    // Records the flags and returns one end of a new socket pair as the opened descriptor. The
    // fixture closes that end, the destructor the other.
    int open(int flags) override {
        openFlags.push_back(flags);
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
        return pair[0];
    }
    ~ServingDevice() override { close(pair[1]); }
    std::vector<int> openFlags;
    int pair[2] = {-1, -1};
};

TEST_F(DeviceIo, OpenOfAFakedNodeIsServedByItsFakeWhenItWantsTo) {
    root.write("/dev/input/event0", "");
    root.write("/dev/alarm", "node");
    auto input = std::make_shared<ServingDevice>();
    auto alarm = std::make_shared<RecordingDevice>();
    cv::registerFakeDevice("/dev/input/event0", input);
    cv::registerFakeDevice("/dev/alarm", alarm);

    const int served = cv_open_device("/dev/input/event0", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(served, 0);
    fds.push_back(served);
    // The flags reach the fake unchanged.
    EXPECT_EQ(std::vector<int>{O_RDONLY | O_NONBLOCK}, input->openFlags);
    int value = 0;
    EXPECT_EQ(7, cv_ioctl(served, 0x80504506, &value));
    EXPECT_EQ(std::vector<unsigned long>{0x80504506}, input->requests);

    // The default: the node file itself, its ioctls still reach the fake.
    const int node = cv_open_device("/dev/alarm", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(node, 0);
    fds.push_back(node);
    char text[8] = {};
    // The default open reads the node file's own 4 bytes, "node".
    EXPECT_EQ(4, read(node, text, sizeof(text)));
    EXPECT_EQ(7, cv_ioctl(node, 1, &value));
    EXPECT_EQ(1u, alarm->requests.size());

    // A node that does not exist fails with ENOENT.
    EXPECT_EQ(-1, cv_open_device("/dev/missing", O_RDONLY));
    EXPECT_EQ(ENOENT, errno);

    // Once unregistered, the served descriptor is a plain socket again.
    cv::unregisterFakeDevice("/dev/input/event0");
    // The real ioctl on a plain socket fails, and the fake sees no further request.
    EXPECT_EQ(-1, cv_ioctl(served, 0x80504506, &value));
    EXPECT_EQ(1u, input->requests.size());
}
