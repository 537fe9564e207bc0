// The gyroscope bias estimator through its C interface. Built once per build of the library:
// GBIAS_9X selects the nine-axis build.
#include <gtest/gtest.h>

#include <cvtest/device_root.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "st_test_util.h"

#ifdef GBIAS_9X
#include "iNemoEngine_gbias_9X_API.h"
#else
#include "iNemoEngine_gbias_API.h"
#endif

using sttest::bytes;

namespace {

#ifdef GBIAS_9X
// Nine-axis build: the bias file lives in its own directory, which initialisation creates.
constexpr char kBiasFile[] = "/data/STSensorHAL/iNemoEngine_gbias.dat";
constexpr char kBiasDir[] = "/data/STSensorHAL";

void step(const float acc[3], const float gyro[3]) {
    // This build's Run takes the accelerometer and gyroscope samples together.
    iNemoEngine_API_gbias_Run(acc, gyro);
}
#else
constexpr char kBiasFile[] = "/data/iNemoEngine_gbias.dat";
constexpr char kBiasDir[] = "/data";

void step(const float acc[3], const float gyro[3]) {
    // The reference build takes the accelerometer sample separately, so it is set before each Run
    // to pair it with that gyroscope sample.
    iNemoEngine_API_set_accel_data(acc);
    iNemoEngine_API_gbias_Run(gyro);
}
#endif

constexpr float kG = 9.80665f;
constexpr float kFlat[3] = {0, 0, kG};
// An all-zero accelerometer sample, used to show that the offset is still learned without one.
constexpr float kNoAccel[3] = {0, 0, 0};
constexpr double kDeg = M_PI / 180;

// n samples of a constant rate with a little deterministic noise.
void still(int n, const float rate[3], const float acc[3] = kFlat) {
    for (int i = 0; i < n; ++i) {
        // (i * 37) % 11 visits 0 to 10 once every 11 samples, since 37 and 11 share no factor, so
        // the noise spans +/-0.002 rad/s and averages to zero; i = 1 gives 4, noise -0.0004.
        const float noise = 0.002f * static_cast<float>(((i * 37) % 11) - 5) / 5;
        // Y gets the opposite noise and Z half of it, so the axes do not move in step.
        const float gyro[3] = {rate[0] + noise, rate[1] - noise, rate[2] + noise / 2};
        step(acc, gyro);
    }
}

class GbiasApiTest : public ::testing::Test {
  protected:
    void SetUp() override { root.makeDir(kBiasDir); }
    cvtest::DeviceRoot root;
};

void expectBias(double x, double y, double z, double tolerance) {
    // The output starts at -7, so a getter that succeeds without writing fails the checks.
    float b[3] = {-7, -7, -7};
    ASSERT_EQ(0, iNemoEngine_API_Get_gbias(b));
    EXPECT_NEAR(b[0], x, tolerance);
    EXPECT_NEAR(b[1], y, tolerance);
    EXPECT_NEAR(b[2], z, tolerance);
}

TEST_F(GbiasApiTest, GetGbiasAnswersOnlyWhileOn) {
    float b[3] = {-7, -7, -7};
    // -EINVAL before initialisation and while off, leaving the output untouched.
    EXPECT_EQ(-EINVAL, iNemoEngine_API_Get_gbias(b));
    ASSERT_EQ(0, iNemoEngine_API_gbias_Initialization(nullptr));
    EXPECT_EQ(-EINVAL, iNemoEngine_API_Get_gbias(b));
    EXPECT_EQ(b[0], -7);
    ASSERT_EQ(0, iNemoEngine_API_gbias_enable(1));
    // Switched on with no saved file, the bias is exactly zero.
    expectBias(0, 0, 0, 0);
    EXPECT_EQ(-EINVAL, iNemoEngine_API_Get_gbias(nullptr));
    ASSERT_EQ(0, iNemoEngine_API_gbias_enable(0));
    EXPECT_EQ(-EINVAL, iNemoEngine_API_Get_gbias(b));
    EXPECT_EQ(b[2], -7);
}

TEST_F(GbiasApiTest, InitializationLoadsTheSavedBiasInDegreesPerSecond) {
    root.write(kBiasFile, bytes({F_1_0, F_MINUS_2_0, F_0_5}));
    EXPECT_EQ(-EINVAL, iNemoEngine_API_gbias_Initialization(kBiasFile)) << "only null is known";
    iNemoEngine_API_gbias_enable(1);
    // The refused initialisation loaded nothing, so the bias is still zero.
    expectBias(0, 0, 0, 0);
    iNemoEngine_API_gbias_enable(0);

    root.write(kBiasFile, bytes({F_1_0, F_MINUS_2_0, F_0_5}));
    ASSERT_EQ(0, iNemoEngine_API_gbias_Initialization(0));
    iNemoEngine_API_gbias_enable(1);
    // The file holds degrees per second and the getter answers in rad/s, so 1.0 becomes about
    // 0.01745.
    expectBias(1 * kDeg, -2 * kDeg, 0.5 * kDeg, 1e-7);
}

TEST_F(GbiasApiTest, UnusableFilesGiveZeros) {
    // Eleven bytes, a NaN and an out-of-range 100: each must give a zero bias.
    const std::string cases[] = {bytes({F_1_0, F_1_0, 0x00, 0x00, 0x80}),
                                 bytes({F_1_0, F_NAN, F_1_0}), bytes({F_1_0, F_1_0, F_100_0})};
    for (const std::string& content : cases) {
        root.write(kBiasFile, content);
        ASSERT_EQ(0, iNemoEngine_API_gbias_Initialization(nullptr));
        iNemoEngine_API_gbias_enable(1);
        expectBias(0, 0, 0, 0);
        iNemoEngine_API_gbias_enable(0);
    }
}

TEST_F(GbiasApiTest, FindsAConstantOffsetWhileStill) {
    const float offset[3] = {0.02f, -0.01f, 0.03f};
    // The offset must be found with a flat accelerometer and with none; the saved file is removed
    // between runs so the second run starts from zero.
    for (const float* acc : {kFlat, kNoAccel}) {
        iNemoEngine_API_gbias_Initialization(nullptr);
        iNemoEngine_API_gbias_enable(1);
        still(1000, offset, acc);
        expectBias(offset[0], offset[1], offset[2], 1e-3);
        iNemoEngine_API_gbias_enable(0);
        root.remove(kBiasFile);
    }
}

TEST_F(GbiasApiTest, MovementTeachesNothing) {
    iNemoEngine_API_gbias_Initialization(nullptr);
    iNemoEngine_API_gbias_enable(1);
    for (int i = 0; i < 1000; ++i) { // turning back and forth
        const float gyro[3] = {0, static_cast<float>(0.4 * std::sin(i * 0.05)), 0};
        step(kFlat, gyro);
    }
    const float fast[3] = {0, 0, 1.0f}; // steady, but far beyond any offset
    still(500, fast);
    const float offset[3] = {0.02f, 0, 0};
    for (int i = 0; i < 500; ++i) { // gyroscope steady, device shaken
        const float shaken[3] = {static_cast<float>(2 * std::sin(i * 0.7)), 0, kG};
        step(shaken, offset);
    }
    // None of the three phases, turning, fast and steady, or shaken, may move the bias away from
    // exactly zero.
    expectBias(0, 0, 0, 0);
}

TEST_F(GbiasApiTest, StepsAreIgnoredWhileOff) {
    iNemoEngine_API_gbias_Initialization(nullptr);
    const float offset[3] = {0.02f, 0.02f, 0.02f};
    // Samples while off are not kept, so enabling afterwards still reports zero.
    still(1000, offset);
    iNemoEngine_API_gbias_enable(1);
    expectBias(0, 0, 0, 0);
}

TEST_F(GbiasApiTest, FrequencySetsTheWindowAndZeroIsIgnored) {
    iNemoEngine_API_gbias_Initialization(nullptr);
    iNemoEngine_API_gbias_enable(1);
    const float offset[3] = {0.02f, 0.02f, 0.02f};
    still(10, offset); // the default window (100 Hz) is longer than 10 samples
    expectBias(0, 0, 0, 0);

    iNemoEngine_API_gbias_set_frequency(20); // half a second: 10 samples
    // Zero must leave the 10-sample window in place: nine samples give nothing, and the tenth
    // gives an estimate.
    iNemoEngine_API_gbias_set_frequency(0);
    still(9, offset);
    expectBias(0, 0, 0, 0);
    still(1, offset);
    float b[3];
    ASSERT_EQ(0, iNemoEngine_API_Get_gbias(b));
    EXPECT_GT(b[0], 0.005f);
}

TEST_F(GbiasApiTest, SwitchingOffSavesTheBiasInDegreesPerSecond) {
    const std::string content = bytes({F_0_01, F_MINUS_2_0, F_0_03});
    root.write(kBiasFile, content);
    iNemoEngine_API_gbias_Initialization(nullptr);
    root.remove(kBiasFile);
    // Switching off an estimator that was never on saves nothing here.
    EXPECT_EQ(0, iNemoEngine_API_gbias_enable(0));
    EXPECT_FALSE(root.exists(kBiasFile)) << "it was not on";
    iNemoEngine_API_gbias_enable(1);
    // A second enable saves nothing either.
    iNemoEngine_API_gbias_enable(1);
    EXPECT_FALSE(root.exists(kBiasFile));
    ASSERT_EQ(0, iNemoEngine_API_gbias_enable(0));
    // The loaded bias is saved back in degrees per second, byte for byte.
    EXPECT_EQ(root.read(kBiasFile), content);

    // A learned offset of 1 degree per second about X.
    iNemoEngine_API_gbias_enable(1);
    const float oneDeg[3] = {static_cast<float>(kDeg), 0, 0};
    still(2000, oneDeg);
    ASSERT_EQ(0, iNemoEngine_API_gbias_enable(0));
    const std::string saved = root.read(kBiasFile);
    ASSERT_EQ(saved.size(), 12u);
    float dps[3];
    std::memcpy(dps, saved.data(), sizeof(dps));
    // 2000 samples at kDeg rad/s learn about 1 degree per second, saved as about 1.0.
    EXPECT_NEAR(dps[0], 1.0f, 0.02f);
    EXPECT_NEAR(dps[1], 0.0f, 0.02f);
}

TEST_F(GbiasApiTest, InitializationWhileOnKeepsTheEstimate) {
    iNemoEngine_API_gbias_Initialization(nullptr);
    iNemoEngine_API_gbias_enable(1);
    const float offset[3] = {0.02f, -0.02f, 0.01f};
    still(1000, offset);
    root.write(kBiasFile, bytes({F_1_0, F_1_0, F_1_0}));
    ASSERT_EQ(0, iNemoEngine_API_gbias_Initialization(nullptr));
    // Reinitialising while on keeps the learned offset and does not load the new file.
    expectBias(offset[0], offset[1], offset[2], 1e-3);
}

TEST_F(GbiasApiTest, SaveFailureIsReported) {
    iNemoEngine_API_gbias_Initialization(nullptr);
    iNemoEngine_API_gbias_enable(1);
    root.remove(kBiasDir);
    // With the directory gone, the save on switch-off fails and a negative value is returned.
    EXPECT_LT(iNemoEngine_API_gbias_enable(0), 0);
}

#ifdef GBIAS_9X
TEST(GbiasNineAxis, InitializationCreatesItsDirectory) {
    cvtest::DeviceRoot root;
    root.makeDir("/data");
    ASSERT_EQ(0, iNemoEngine_API_gbias_Initialization(nullptr));
    // symlink_status, so a link to a directory would not pass; the mode must be 0775 exactly.
    const auto status = std::filesystem::symlink_status(root.path(kBiasDir));
    ASSERT_TRUE(std::filesystem::is_directory(status));
    EXPECT_EQ(status.permissions(), std::filesystem::perms(0775));
    iNemoEngine_API_gbias_enable(1);
    ASSERT_EQ(0, iNemoEngine_API_gbias_enable(0));
    // A save with nothing learned writes three zero floats into the created directory.
    EXPECT_EQ(root.read(kBiasFile), bytes({F_ZERO, F_ZERO, F_ZERO}));
}
#else
TEST(GbiasReference, KeepsItsFileInData) {
    cvtest::DeviceRoot root;
    root.makeDir("/data");
    ASSERT_EQ(0, iNemoEngine_API_gbias_Initialization(nullptr));
    // The reference build must not create the nine-axis directory.
    EXPECT_FALSE(root.exists("/data/STSensorHAL"));
    iNemoEngine_API_gbias_enable(1);
    ASSERT_EQ(0, iNemoEngine_API_gbias_enable(0));
    EXPECT_EQ(root.read(kBiasFile), bytes({F_ZERO, F_ZERO, F_ZERO}));
}
#endif

} // namespace
