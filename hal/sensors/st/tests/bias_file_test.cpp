/*
 * Checks the bias file helpers in a cvtest::DeviceRoot, whose path() maps device paths such as
 * /data/bias.dat to real ones. loadBiasFile reads three floats and scales them by the given unit,
 * and gives zeros for any file it cannot use. saveBiasFile writes a temporary file with a .tmp
 * suffix and puts it in place of the target, so a link at the target is replaced and a failed
 * write leaves the old content. makeDir creates a directory with an exact mode.
 */
#include <gtest/gtest.h>

#include <cvtest/device_root.h>

#include <filesystem>

#include "bias_file.h"
#include "file_store.h"
#include "st_test_util.h"

using namespace stsensors;
using sttest::bytes;

namespace {

// Degrees to radians: a file holding 1.0 loaded with kDegPerSec must come back as 1 * kDeg, about
// 0.01745 rad/s.
constexpr double kDeg = M_PI / 180;

class BiasFileTest : public ::testing::Test {
  protected:
    cvtest::DeviceRoot root;
    const std::string file = "/data/bias.dat";
    // Real host path of the device path in file; every call to the code under test goes through
    // it.
    std::string path() const { return root.path(file); }
};

TEST_F(BiasFileTest, LoadsDegreesAndRadiansPerSecond) {
    root.write(file, bytes({F_1_0, F_MINUS_2_0, F_0_5}));
    const Vec3 dps = loadBiasFile(path(), kDegPerSec);
    EXPECT_NEAR(dps.x, 1 * kDeg, 1e-12);
    EXPECT_NEAR(dps.y, -2 * kDeg, 1e-12);
    EXPECT_NEAR(dps.z, 0.5 * kDeg, 1e-12);
    // With kRadPerSec the values pass through unscaled, so exact float equality is expected.
    root.write(file, bytes({F_0_01, F_MINUS_0_02, F_0_03}));
    const Vec3 rad = loadBiasFile(path(), kRadPerSec);
    EXPECT_EQ(rad.x, 0.01f);
    EXPECT_EQ(rad.y, -0.02f);
    EXPECT_EQ(rad.z, 0.03f);
}

TEST_F(BiasFileTest, SavesThreeLittleEndianFloats) {
    root.makeDir("/data");
    ASSERT_EQ(0, saveBiasFile(path(), {0.01, -0.02, 0.03}, kRadPerSec));
    EXPECT_EQ(root.read(file), bytes({F_0_01, F_MINUS_0_02, F_0_03}));
}

TEST_F(BiasFileTest, DegreesRoundTripExactly) {
    const std::string content = bytes({F_0_01, F_MINUS_2_0, F_0_03});
    root.write(file, content);
    // Loading in degrees and saving in degrees must restore the same bytes, so the scale and its
    // inverse must cancel exactly for these values.
    ASSERT_EQ(0, saveBiasFile(path(), loadBiasFile(path(), kDegPerSec), kDegPerSec));
    EXPECT_EQ(root.read(file), content);
}

TEST_F(BiasFileTest, LongerFileUsesItsFirstTwelveBytes) {
    root.write(file, bytes({F_0_01, F_0_01, F_0_03, F_NAN}));
    EXPECT_EQ(loadBiasFile(path(), kRadPerSec).z, 0.03f);
}

// Each case must load as zeros: eleven bytes (one short of three floats), no bytes, a NaN, an
// infinity, an implausible value, then no file at all and a directory at the path.
TEST_F(BiasFileTest, UnusableFilesGiveZeros) {
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
            {"short", bytes({F_1_0, F_1_0, 0x00, 0x00, 0x80})},
            {"empty", ""},
            {"NaN", bytes({F_1_0, F_NAN, F_1_0})},
            {"infinite", bytes({F_INF, F_1_0, F_1_0})},
            {"implausible", bytes({F_1_0, F_1_0, F_100_0})},
    };
    for (const auto& c : cases) {
        root.write(file, c.content);
        const Vec3 b = loadBiasFile(path(), kDegPerSec);
        EXPECT_TRUE(b.isZero()) << c.name;
    }
    root.remove(file);
    EXPECT_TRUE(loadBiasFile(path(), kDegPerSec).isZero()) << "missing";
    root.makeDir(file);
    EXPECT_TRUE(loadBiasFile(path(), kDegPerSec).isZero()) << "directory";
}

TEST_F(BiasFileTest, WritingReplacesALinkInsteadOfFollowingIt) {
    root.write("/data/other", "keep");
    std::filesystem::create_symlink(root.path("/data/other"), path());
    // An empty Vec3 saves as three zero floats into a new regular file, while the link's target
    // keeps its content.
    ASSERT_EQ(0, saveBiasFile(path(), {}, kRadPerSec));
    EXPECT_EQ(root.read("/data/other"), "keep");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path())));
    EXPECT_EQ(root.read(file), bytes({F_ZERO, F_ZERO, F_ZERO}));
}

TEST_F(BiasFileTest, LinkIsNotFollowedOnRead) {
    root.write("/data/other", bytes({F_1_0, F_1_0, F_1_0}));
    std::filesystem::create_symlink(root.path("/data/other"), path());
    EXPECT_TRUE(loadBiasFile(path(), kRadPerSec).isZero());
}

TEST_F(BiasFileTest, FailedWriteLeavesTheOldFile) {
    const std::string old = bytes({F_1_0, F_1_0, F_1_0});
    root.write(file, old);
    root.makeDir(file + ".tmp"); // the temporary file cannot be made
    EXPECT_LT(saveBiasFile(path(), {}, kRadPerSec), 0);
    EXPECT_EQ(root.read(file), old);

    // With no parent directory the save fails and leaves no temporary file behind.
    EXPECT_LT(saveBiasFile(root.path("/missing/bias.dat"), {}, kRadPerSec), 0);
    EXPECT_FALSE(root.exists("/missing/bias.dat.tmp"));
}

TEST_F(BiasFileTest, MakeDirSetsExactModeAndAcceptsExisting) {
    const std::string dir = root.path("/data/dir");
    root.makeDir("/data");
    // The mode must come out as 0775 exactly, a second call on the existing directory still
    // returns 0, and a plain file at the path gives -ENOTDIR.
    ASSERT_EQ(0, makeDir(dir, 0775));
    EXPECT_EQ(std::filesystem::status(dir).permissions(), std::filesystem::perms(0775));
    EXPECT_EQ(0, makeDir(dir, 0775));
    root.write("/data/file", "x");
    EXPECT_EQ(-ENOTDIR, makeDir(root.path("/data/file"), 0775));
}

} // namespace
