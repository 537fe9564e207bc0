#include <errno.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cv/device_root.h"
#include "cv/fake_device.h"
#include "cvtest/device_root.h"
#include "cvtest/log_capture.h"
#include "sw_versions.h"

namespace {

constexpr char kSystem[] = "/dev/block/platform/omap/omap_hsmmc.1/by-name/system";

// The system partition: mounting it puts `buildProp` (if any) into the mount point.
class FakeSystemPartition : public cv::FakeDevice {
  public:
    std::optional<std::string> buildProp;
    bool failMount = false;
    int mounts = 0;
    int unmounts = 0;
    std::string mountedOn, fstype, data;
    unsigned long flags = 0;

    int mount(const char* target, const char* type, unsigned long mountFlags,
              const void* mountData) override {
        ++mounts;
        mountedOn = target;
        fstype = type;
        flags = mountFlags;
        data = static_cast<const char*>(mountData);
        if (failMount) {
            errno = EINVAL;
            return -1;
        }
        if (buildProp) std::ofstream(mountedOn + "/build.prop") << *buildProp;
        return 0;
    }
    int umount(const char* target, int) override {
        ++unmounts;
        unlink((std::string(target) + "/build.prop").c_str());
        return 0;
    }
};

class RecoverySystemVersion : public testing::Test {
  protected:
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

std::string longLineHidingTheKey() {
    // "ro.build.id=" starts at character 4097: not a line of its own.
    std::string line = std::string(4096, 'a') + "ro.build.id=HIDDEN";
    line.resize(5000, ' ');
    return line + "\n";
}

TEST_F(RecoverySystemVersion, ReadsTheKeyFromTheMountedPartition) {
    const BuildPropCase cases[] = {
            {"found", "ro.build.id=KOT49H\n", "KOT49H"},
            {"first of two", "ro.build.id=A1\nro.build.id=B2\n", "A1"},
            {"messy lines",
             "\n\n# comment\nno equals\n   \nro.product=x y\r\nro.build.id=JDQ39\r\n", "JDQ39"},
            {"commented out", "#ro.build.id=KOT49H\n", "Unknown"},
            {"long line", longLineHidingTheKey(), "Unknown"},
            {"long line, then the key", longLineHidingTheKey() + "ro.build.id=AFTER\n", "AFTER"},
            {"no value carried over", "ro.other=STALE\nro.build.id=\n", "Unknown"},
            {"91 characters", "ro.build.id=" + std::string(91, 'v') + "\n", std::string(91, 'v')},
            {"92 characters", "ro.build.id=" + std::string(92, 'v') + "\n", "Unknown"},
            {"no build.prop", std::nullopt, "Unknown"},
    };
    for (const BuildPropCase& c : cases) {
        SCOPED_TRACE(c.name);
        mDisk->buildProp = c.buildProp;
        mDisk->mounts = mDisk->unmounts = 0;
        EXPECT_EQ(c.expected, systemId());
        EXPECT_EQ(1, mDisk->mounts);
        EXPECT_EQ(1, mDisk->unmounts);
        EXPECT_EQ(mRoot.path("/cache/tmp_system"), mDisk->mountedOn);
        EXPECT_FALSE(mRoot.exists("/cache/tmp_system"));
    }
    EXPECT_EQ("ext4", mDisk->fstype);
    EXPECT_EQ(static_cast<unsigned long>(MS_NODEV), mDisk->flags);
    EXPECT_EQ(4u, mDisk->flags);
    EXPECT_EQ("", mDisk->data);
}

TEST_F(RecoverySystemVersion, MissingKeyIsLoggedOnce) {
    mDisk->buildProp = "ro.other=1\n";
    EXPECT_EQ("Unknown", systemId());
    EXPECT_TRUE(
            mLog.contains(ANDROID_LOG_ERROR, "cv-sw-versions", "parse_build_prop_file: ERROR!\n"));
    EXPECT_EQ(1u, mLog.lines().size());
}

TEST_F(RecoverySystemVersion, FailedMountLeavesNothingBehind) {
    mDisk->failMount = true;
    mDisk->buildProp = "ro.build.id=KOT49H\n";
    EXPECT_EQ("Unknown", systemId());
    EXPECT_EQ(1, mDisk->mounts);
    EXPECT_EQ(0, mDisk->unmounts);
    EXPECT_FALSE(mRoot.exists("/cache/tmp_system"));
}

TEST_F(RecoverySystemVersion, MountsOnlyOnADirectoryOfItsOwn) {
    mDisk->buildProp = "ro.build.id=KOT49H\n";
    mRoot.makeDir("/cache/elsewhere");
    ASSERT_EQ(0, symlink(mRoot.path("/cache/elsewhere").c_str(),
                         mRoot.path("/cache/tmp_system").c_str()));
    EXPECT_EQ("Unknown", systemId());

    mRoot.remove("/cache/tmp_system");
    mRoot.write("/cache/tmp_system", "a file");
    EXPECT_EQ("Unknown", systemId());
    EXPECT_EQ(0, mDisk->mounts);

    // Without /cache the directory cannot be made.
    mRoot.remove("/cache");
    EXPECT_EQ("Unknown", systemId());
    EXPECT_EQ(0, mDisk->mounts);
}

} // namespace
