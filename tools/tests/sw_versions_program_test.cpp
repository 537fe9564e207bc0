/*
 * Runs the staged cv-sw-versions binary as a child against a fake device root holding partition
 * images built from 8-byte version records and filler bytes. The tests check stdout, stderr, the
 * log and the published properties for bad command lines, a whole unit, unreadable partitions and
 * recovery mode. Each test builds its unit with wholeUnit and then changes single partitions or
 * properties.
 */
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cvtest/child.h"
#include "cvtest/device_root.h"
#include "cvtest/symbols.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Partition images are written under this directory inside the fake root, one file per partition
// name.
constexpr char kByName[] = "/dev/block/platform/omap/omap_hsmmc.1/by-name/";
constexpr char kUsage[] = "usage: xxx\n       -m | --mode 'recovery'|'android'\n";
// Every property the program can set; the bad command line test checks that none of them was
// created.
const char* const kProperties[] = {"ro.xloader.id", "ro.bootloader.id", "ro.kernel.id",
                                   "ro.ramdisk.id", "ro.boot.id",       "ro.recovery.id",
                                   "ro.system.id"};

// Records as the build stamps them.
const Bytes k2_05_12_20160309 = {0x02, 0x05, 0x0C, 0x00, 0xE0, 0x07, 0x03, 0x09};
// Each record is 8 bytes long; its name is the version text the program is expected to print for
// it.
const Bytes k255_00_65535_20991231 = {0xFF, 0x00, 0xFF, 0xFF, 0x33, 0x08, 0x0C, 0x1F};
const Bytes k1_02_3_20150615 = {0x01, 0x02, 0x03, 0x00, 0xDF, 0x07, 0x06, 0x0F};
const Bytes k1_00_7_20150701 = {0x01, 0x00, 0x07, 0x00, 0xDF, 0x07, 0x07, 0x01};
const Bytes k3_01_0_20160102 = {0x03, 0x01, 0x00, 0x00, 0xE0, 0x07, 0x01, 0x02};
const Bytes k3_01_1_20160103 = {0x03, 0x01, 0x01, 0x00, 0xE0, 0x07, 0x01, 0x03};

// Filler puts a record at a chosen offset; for example, 72 filler bytes put the xloader record at
// offset 72.
Bytes filler(size_t n) {
    return Bytes(n, 0xA5);
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class SwVersionsProgram : public testing::Test {
  protected:
    // The bytes are written unchanged as the partition's file content.
    void partition(const char* name, const Bytes& content) {
        mRoot.write(std::string(kByName) + name, std::string(content.begin(), content.end()));
    }
    // The staged binary path becomes argv[0], and the fake root is passed through CV_DEVICE_ROOT.
    cvtest::ChildResult run(std::vector<std::string> args) {
        args.insert(args.begin(), cvtest::stagedPath("system/bin/cv-sw-versions"));
        return cvtest::runChild(args, {{"CV_DEVICE_ROOT", mRoot.dir()}});
    }
    // Every partition readable; ro.build.id set.
    void wholeUnit() {
        // 72 + 8 + 120 gives a 200-byte image with the record at offset 72.
        partition("xloader", cat({filler(72), k2_05_12_20160309, filler(120)}));
        partition("bootloader", cat({k255_00_65535_20991231, filler(120)})); // exactly 128 bytes
        // The kernel record sits at offset 48 and the ramdisk record at 56; 48 + 8 + 8 + 64 gives
        // 128 bytes.
        partition("boot", cat({filler(48), k1_02_3_20150615, k1_00_7_20150701, filler(64)}));
        // Records at 48 and 56 make a 64-byte image; the two versions are published joined by '-'.
        partition("recovery", cat({filler(48), k3_01_0_20160102, k3_01_1_20160103}));
        // android mode copies this property into ro.system.id.
        mRoot.setProperty("ro.build.id", "JDQ39");
    }

    cvtest::DeviceRoot mRoot;
};

// Every bad command line must exit with 1 after the "Running" line, print the usage to stderr and
// create no property file.
TEST_F(SwVersionsProgram, BadCommandLinesPrintUsageAndSetNothing) {
    wholeUnit();
    // The cases cover argc 1, a lone option, a bad value, a bad option, a bare value, an even argc
    // from a trailing option, and a valid pair followed by a bad one.
    const std::vector<std::vector<std::string>> bad = {
            {},
            {"-m"},
            {"--mode", "factory"},
            {"-x", "android"},
            {"android"},
            {"-m", "android", "-m"},
            {"-m", "android", "--mode", "factory"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(testing::PrintToString(args));
        const cvtest::ChildResult result = run(args);
        EXPECT_EQ(1, result.exitCode);
        EXPECT_EQ("Running cv-sw-versions\n", result.out);
        EXPECT_NE(std::string::npos, result.err.find(kUsage));
        for (const char* property : kProperties)
            EXPECT_FALSE(mRoot.exists(std::string("/data/property/") + property)) << property;
    }
}

TEST_F(SwVersionsProgram, PublishesEveryVersionAndPrintsTheSummary) {
    wholeUnit();
    const cvtest::ChildResult result = run({"-m", "android"});
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ(
            "Running cv-sw-versions\n"
            "[X-Loader]\n"
            "ro.xloader.id is: 2.05.12.20160309\n"
            "[Bootloader]\n"
            "ro.bootloader.id is: 255.00.65535.20991231\n"
            "[Kernel]\n"
            "ro.kernel.id is: 1.02.3.20150615\n"
            "[Ramdisk]\n"
            "ro.ramdisk.id is: 1.00.7.20150701\n"
            "[Recovery]\n"
            "ro.recovery.id is: 3.01.0.20160102-3.01.1.20160103\n"
            "[System]\n"
            "ro.system.id is: JDQ39\n",
            result.out);
    // ro.boot.id is not in the summary, so it is read back directly: the kernel and ramdisk
    // versions joined by '-'.
    EXPECT_EQ("1.02.3.20150615-1.00.7.20150701", mRoot.property("ro.boot.id"));

    const std::vector<cvtest::LogLine> log = result.log();
    // One "Running" line plus two lines for each of the six summary entries gives 13.
    ASSERT_EQ(13u, log.size());
    EXPECT_EQ((cvtest::LogLine{ANDROID_LOG_INFO, "cv-sw-versions", "Running cv-sw-versions"}),
              log[0]);
    EXPECT_EQ((cvtest::LogLine{ANDROID_LOG_INFO, "cv-sw-versions", "[X-Loader]"}), log[1]);
    EXPECT_EQ((cvtest::LogLine{ANDROID_LOG_INFO, "cv-sw-versions", "ro.system.id is: JDQ39"}),
              log[12]);
}

// Each partition failure makes only its own properties "Unknown" and prints its own error lines.
TEST_F(SwVersionsProgram, EachUnreadablePartitionIsUnknownOnItsOwn) {
    wholeUnit();
    // Shorter than 128 bytes, though a record sits at offset 0.
    partition("xloader", cat({k2_05_12_20160309, filler(92)}));
    mRoot.remove(std::string(kByName) + "bootloader");
    // The ramdisk record is cut after 3 bytes.
    partition("boot", cat({filler(48), k1_02_3_20150615, {0x01, 0x00, 0x07}}));
    // The second recovery record is cut after 2 bytes.
    partition("recovery", cat({filler(48), k3_01_0_20160102, {0x03, 0x01}}));
    // An empty ro.build.id publishes an empty ro.system.id, not "Unknown".
    mRoot.setProperty("ro.build.id", "");

    const cvtest::ChildResult result = run({"--mode", "android"});
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ(
            "Running cv-sw-versions\n"
            "get_xloader_version: Read 0 bytes from file\n"
            "get_xloader_version: Error reading xloader version\n"
            "get_xloader_version: ERROR!\n"
            "get_bootloader_version: cannot open the bootloader file\n"
            "get_bootloader_version: ERROR!\n"
            "get_boot_version: Read 3 bytes from file\n"
            "get_boot_version: ERROR!\n"
            "get_recovery_version: Read 2 bytes from file\n"
            "get_recovery_version: ERROR!\n"
            "[X-Loader]\n"
            "ro.xloader.id is: Unknown\n"
            "[Bootloader]\n"
            "ro.bootloader.id is: Unknown\n"
            "[Kernel]\n"
            "ro.kernel.id is: Unknown\n"
            "[Ramdisk]\n"
            "ro.ramdisk.id is: Unknown\n"
            "[Recovery]\n"
            "ro.recovery.id is: Unknown\n"
            "[System]\n"
            "ro.system.id is: \n",
            result.out);
    EXPECT_EQ("Unknown", mRoot.property("ro.boot.id"));
    int errors = 0;
    for (const cvtest::LogLine& line : result.log())
        errors += line.priority == ANDROID_LOG_ERROR && line.tag == "cv-sw-versions";
    // Four error lines are logged, one for each failing reader: xloader, bootloader, boot and
    // recovery.
    EXPECT_EQ(4, errors);
}

// The last pair sets recovery mode. /cache exists so the mount point can be made; mounting a plain
// file fails, "Unknown" is published and the mount point is removed again.
TEST_F(SwVersionsProgram, LastModeCountsAndRecoveryReadsTheSystemPartition) {
    wholeUnit();
    mRoot.makeDir("/cache");
    // A plain file is no block device: the mount fails, nothing is left mounted or made.
    partition("system", filler(4096));
    const cvtest::ChildResult result = run({"-m", "android", "--mode", "recovery"});
    EXPECT_EQ(0, result.exitCode);
    EXPECT_NE(std::string::npos, result.out.find("get_system_version_from_recovery: +\n"
                                                 "get_system_version_from_recovery: mount "
                                                 "failed err = "));
    EXPECT_NE(std::string::npos, result.out.find("ro.system.id is: Unknown\n"));
    EXPECT_EQ("Unknown", mRoot.property("ro.system.id"));
    EXPECT_FALSE(mRoot.exists("/cache/tmp_system"));
}

} // namespace
