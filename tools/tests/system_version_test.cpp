/*
 * Drives get_system_version_from_recovery against a fake system partition that records each mount
 * and unmount and, on mount, places a build.prop node inside the mount point. The cases cover key
 * parsing through the file, the printed steps, and cleanup of mounts and the mount point. They
 * also cover refusal of non-regular build.prop nodes and of a mount point that is a link or a
 * file. Each test calls systemId, which runs the function and reads ro.system.id back.
 */
#include <errno.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cv/device_io.h"
#include "cv/device_root.h"
#include "cv/fake_device.h"
#include "cvtest/device_root.h"
#include "cvtest/log_capture.h"
#include "sw_versions.h"

namespace {

// This matches the system partition path that the code under test mounts.
constexpr char kSystem[] = "/dev/block/platform/omap/omap_hsmmc.1/by-name/system";

// The system partition: mounting it puts `buildProp` (if any) into the mount point.
class FakeSystemPartition : public cv::FakeDevice {
  public:
    // What build.prop is on the partition besides a regular file.
    enum class Node { kFile, kFifo, kLinkToZero, kDirectory };

    // nullopt means kFile mode creates no build.prop at all.
    std::optional<std::string> buildProp;
    Node node = Node::kFile;
    // Makes mount fail with EINVAL before anything is created in the mount point.
    bool failMount = false;
    int mounts = 0;
    int unmounts = 0;
    int unmountFlags = -1;
    std::string mountedOn, fstype, data;
    // Permission bits of the mount point when mount is called, or 0 if it could not be stated.
    mode_t mountPointMode = 0;
    unsigned long flags = 0;

    int mount(const char* target, const char* type, unsigned long mountFlags,
              const void* mountData) override {
        ++mounts;
        mountedOn = target;
        fstype = type;
        flags = mountFlags;
        data = static_cast<const char*>(mountData);
        struct stat st;
        // stat follows links; the test expects 0700, as made by prepareMountPoint.
        mountPointMode = stat(target, &st) == 0 ? st.st_mode & 07777 : 0;
        if (failMount) {
            errno = EINVAL;
            return -1;
        }
        // build.prop appears inside the target directory, just as if the partition held it.
        const std::string file = mountedOn + "/build.prop";
        switch (node) {
            case Node::kFile:
                if (buildProp) std::ofstream(file) << *buildProp;
                break;
            case Node::kFifo:
                mkfifo(file.c_str(), 0600);
                break;
            case Node::kLinkToZero:
                // A link to /dev/zero, whose target is a character device.
                symlink("/dev/zero", file.c_str());
                break;
            case Node::kDirectory:
                mkdir(file.c_str(), 0700);
                break;
        }
        return 0;
    }
    int umount(const char* target, int umountFlags) override {
        ++unmounts;
        unmountFlags = umountFlags;
        const std::string file = std::string(target) + "/build.prop";
        // unlink removes a file, FIFO or link, and rmdir handles the directory case, leaving the
        // mount point empty so the code's rmdir can remove it.
        if (unlink(file.c_str()) != 0) rmdir(file.c_str());
        return 0;
    }
};

class RecoverySystemVersion : public testing::Test {
  protected:
    // /cache exists so the mount point can be made, and an empty file stands at the partition
    // path. Mounts of that path are answered by mDisk.
    void SetUp() override {
        mRoot.makeDir("/cache");
        mRoot.write(kSystem, "");
        cv::registerFakeDevice(kSystem, mDisk);
    }
    std::string systemId() {
        tools::get_system_version_from_recovery();
        return mRoot.property("ro.system.id");
    }

    cvtest::DeviceRoot mRoot;
    cvtest::LogCapture mLog;
    std::shared_ptr<FakeSystemPartition> mDisk = std::make_shared<FakeSystemPartition>();
};

struct BuildPropCase {
    const char* name;
    std::optional<std::string> buildProp;
    std::string expected;
};

// The key starts at character 4097 of a 5000-character line, so it is inside a skipped long line
// and never read as a line of its own.
std::string longLineHidingTheKey() {
    // "ro.build.id=" starts at character 4097: not a line of its own.
    std::string line = std::string(4096, 'a') + "ro.build.id=HIDDEN";
    line.resize(5000, ' ');
    return line + "\n";
}

// "ro.build.id=EDGE" padded with blanks to `length` characters, then `tail`.
std::string lineOf(size_t length, const std::string& tail) {
    std::string line = "ro.build.id=EDGE";
    line.resize(length, ' ');
    return line + tail;
}

TEST_F(RecoverySystemVersion, ReadsTheKeyFromTheMountedPartition) {
    // 4096 characters are still read while 4097 are skipped, but the following line is read. A
    // 91-character value is published and 92 characters give "Unknown" from publishVersion. An
    // empty value after another key must not reuse that key's value.
    const BuildPropCase cases[] = {
            {"found", "ro.build.id=KOT49H\n", "KOT49H"},
            {"first of two", "ro.build.id=A1\nro.build.id=B2\n", "A1"},
            {"messy lines",
             "\n\n# comment\nno equals\n   \nro.product=x y\r\nro.build.id=JDQ39\r\n", "JDQ39"},
            {"commented out", "#ro.build.id=KOT49H\n", "Unknown"},
            {"long line", longLineHidingTheKey(), "Unknown"},
            {"long line, then the key", longLineHidingTheKey() + "ro.build.id=AFTER\n", "AFTER"},
            {"4096 characters", lineOf(4096, "\n"), "EDGE"},
            {"4096 characters, no newline", "ro.x=1\n" + lineOf(4096, ""), "EDGE"},
            {"4097 characters", lineOf(4097, "\n"), "Unknown"},
            {"4097 characters, then the key", lineOf(4097, "\nro.build.id=NEXT\n"), "NEXT"},
            {"no value carried over", "ro.other=STALE\nro.build.id=\n", "Unknown"},
            {"91 characters", "ro.build.id=" + std::string(91, 'v') + "\n", std::string(91, 'v')},
            {"92 characters", "ro.build.id=" + std::string(92, 'v') + "\n", "Unknown"},
            {"no build.prop", std::nullopt, "Unknown"},
    };
    for (const BuildPropCase& c : cases) {
        SCOPED_TRACE(c.name);
        mDisk->buildProp = c.buildProp;
        // mDisk is shared by all cases, so the counters are reset to count one run at a time.
        mDisk->mounts = mDisk->unmounts = 0;
        EXPECT_EQ(c.expected, systemId());
        EXPECT_EQ(1, mDisk->mounts);
        EXPECT_EQ(1, mDisk->unmounts);
        EXPECT_EQ(mRoot.path("/cache/tmp_system"), mDisk->mountedOn);
        EXPECT_EQ(0700u, mDisk->mountPointMode);
        EXPECT_FALSE(mRoot.exists("/cache/tmp_system"));
    }
    EXPECT_EQ("ext4", mDisk->fstype);
    EXPECT_EQ(UMOUNT_NOFOLLOW, mDisk->unmountFlags);
    EXPECT_EQ(static_cast<unsigned long>(MS_NODEV), mDisk->flags);
    EXPECT_EQ(4u, mDisk->flags);
    EXPECT_EQ("", mDisk->data);
}

// Each key met is printed up to the target key; keys after it, such as ro.later, are not reached.
TEST_F(RecoverySystemVersion, PrintsEachStepOfASuccessfulRead) {
    mDisk->buildProp = "# build\nro.product=x\nro.build.id=KOT49H\nro.later=y\n";
    testing::internal::CaptureStdout();
    const std::string id = systemId();
    fflush(stdout);
    EXPECT_EQ("KOT49H", id);
    EXPECT_EQ(
            "get_system_version_from_recovery: +\n"
            "get_system_version_from_recovery: mount succeed!\n"
            "parse_build_prop_file: Found Target Key = ro.product\n"
            "parse_build_prop_file: Found Target Key = ro.build.id\n"
            "get_system_version_from_recovery: system version is KOT49H\n",
            testing::internal::GetCapturedStdout());
}

// The test mounts first, so the function's opening unmount clears that mount before its own mount;
// this makes 2 mounts and 2 unmounts.
TEST_F(RecoverySystemVersion, ALeftoverMountIsUnmountedFirst) {
    mDisk->buildProp = "ro.build.id=KOT49H\n";
    mRoot.makeDir("/cache/tmp_system");
    ASSERT_EQ(0, cv_mount(mRoot.path(kSystem).c_str(), mRoot.path("/cache/tmp_system").c_str(),
                          "ext4", MS_NODEV, ""));
    EXPECT_EQ("KOT49H", systemId());
    EXPECT_EQ(2, mDisk->mounts);
    EXPECT_EQ(2, mDisk->unmounts);
    EXPECT_FALSE(mRoot.exists("/cache/tmp_system"));
}

// A FIFO, a link to a device and a directory are each reported as missing. The partition is still
// unmounted once and the mount point removed.
TEST_F(RecoverySystemVersion, OnlyARegularBuildPropIsRead) {
    using Node = FakeSystemPartition::Node;
    for (Node node : {Node::kFifo, Node::kLinkToZero, Node::kDirectory}) {
        SCOPED_TRACE(static_cast<int>(node));
        mDisk->node = node;
        mDisk->mounts = mDisk->unmounts = 0;
        testing::internal::CaptureStdout();
        const std::string id = systemId();
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ("Unknown", id);
        EXPECT_NE(std::string::npos,
                  out.find("parse_build_prop_file(): The file " +
                           mRoot.path("/cache/tmp_system/build.prop") + " does not exists\n"))
                << out;
        EXPECT_EQ(1, mDisk->unmounts);
        EXPECT_FALSE(mRoot.exists("/cache/tmp_system"));
    }
}

// A missing key logs exactly one error line.
TEST_F(RecoverySystemVersion, MissingKeyIsLoggedOnce) {
    mDisk->buildProp = "ro.other=1\n";
    EXPECT_EQ("Unknown", systemId());
    EXPECT_TRUE(
            mLog.contains(ANDROID_LOG_ERROR, "cv-sw-versions", "parse_build_prop_file: ERROR!\n"));
    EXPECT_EQ(1u, mLog.lines().size());
}

// A failed mount is never unmounted, and the empty mount point is still removed.
TEST_F(RecoverySystemVersion, FailedMountLeavesNothingBehind) {
    mDisk->failMount = true;
    mDisk->buildProp = "ro.build.id=KOT49H\n";
    EXPECT_EQ("Unknown", systemId());
    EXPECT_EQ(1, mDisk->mounts);
    EXPECT_EQ(0, mDisk->unmounts);
    EXPECT_FALSE(mRoot.exists("/cache/tmp_system"));
}

// lstat sees a link or a plain file rather than a directory, so nothing is mounted. rmdir cannot
// remove the link or file, and both stay in place.
TEST_F(RecoverySystemVersion, MountsOnlyOnADirectoryOfItsOwn) {
    mDisk->buildProp = "ro.build.id=KOT49H\n";
    mRoot.makeDir("/cache/elsewhere");
    ASSERT_EQ(0, symlink(mRoot.path("/cache/elsewhere").c_str(),
                         mRoot.path("/cache/tmp_system").c_str()));
    EXPECT_EQ("Unknown", systemId());
    struct stat st;
    EXPECT_EQ(0, lstat(mRoot.path("/cache/tmp_system").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "a link is left in place";

    mRoot.remove("/cache/tmp_system");
    mRoot.write("/cache/tmp_system", "a file");
    EXPECT_EQ("Unknown", systemId());
    EXPECT_EQ(0, mDisk->mounts);
    EXPECT_TRUE(mRoot.exists("/cache/tmp_system")) << "a file is left in place";

    // Without /cache the directory cannot be made.
    mRoot.remove("/cache");
    EXPECT_EQ("Unknown", systemId());
    EXPECT_EQ(0, mDisk->mounts);
}

// A link in the mount point's place is never followed, not even by the first unmount: what it
// points to stays mounted.
TEST_F(RecoverySystemVersion, ALinkAtTheMountPointIsNeverUnmountedThrough) {
    mRoot.makeDir("/victim");
    ASSERT_EQ(0, cv_mount(mRoot.path(kSystem).c_str(), mRoot.path("/victim").c_str(), "ext4",
                          MS_NODEV, ""));
    ASSERT_EQ(0, symlink(mRoot.path("/victim").c_str(), mRoot.path("/cache/tmp_system").c_str()));
    testing::internal::CaptureStdout();
    EXPECT_EQ("Unknown", systemId());
    fflush(stdout);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                         "mount failed err = " + std::to_string(ENOTDIR) + " !"));
    EXPECT_EQ(1, mDisk->mounts);
    EXPECT_EQ(0, mDisk->unmounts);
    EXPECT_EQ(0, cv_umount(mRoot.path("/victim").c_str(), 0)) << "still mounted";
}

} // namespace
