// The magnetometer calibration through its C interface, as the nine-axis module drives it.
#include <gtest/gtest.h>

#include <cvtest/device_root.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <random>

#include "ST_MagCalibration_API.h"
#include "mag_state_vector.h"

namespace {

// The library keeps its files under this directory, and the tests read, write and remove them
// through the fixture's `root`.
constexpr char kDir[] = "/data/STSensorHAL";
constexpr char kStateFile[] = "/data/STSensorHAL/STMagCalibration.dat";
constexpr char kMatrixFile[] = "/data/STSensorHAL/STMagCalibration_SIMatrix.dat";

struct V3 {
    double x, y, z;
};

// Feeds one sample to the library and returns its output. The output is first filled with 0x55
// bytes, so any field the library leaves unwritten comes back as garbage instead of zero; this is
// why the pass-through test can demand exact zeros for bias and reserved. A nonzero return fails
// the calling test, but the output is still returned.
ST_MagCalibration_Output run(V3 field, uint32_t time = 0) {
    const ST_MagCalibration_Input in{time,
                                     {static_cast<float>(field.x), static_cast<float>(field.y),
                                      static_cast<float>(field.z)}};
    ST_MagCalibration_Output out;
    std::memset(&out, 0x55, sizeof(out));
    EXPECT_EQ(0, ST_MagCalibration_API_Run(&out, &in));
    return out;
}

// Directions spread over the sphere in a fixed pseudo-random order.
class Directions {
  public:
    // Gives a uniform direction on the unit sphere: z uniform in [-1, 1] and the azimuth uniform
    // in [0, 2π) give equal area per band, and r = sqrt(1 - z²) keeps the length at 1. For
    // example, z = 0.6 gives r = 0.8.
    V3 next() {
        const double z = 2 * uniform() - 1, phi = 2 * M_PI * uniform();
        const double r = std::sqrt(1 - z * z);
        return {r * std::cos(phi), r * std::sin(phi), z};
    }

  private:
    // Takes a linear congruential step on the 64-bit state, which wraps modulo 2^64. The top 53
    // bits divided by 2^53 then give a double in [0, 1) that is exactly representable.
    double uniform() {
        mState = mState * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(mState >> 11) / static_cast<double>(1ull << 53);
    }
    // Uses a fixed seed, so every Directions object yields the same sequence of directions.
    uint64_t mState = 12345;
};

// Feeds n samples of a field of `radius` around `centre`, each passed through `distort`, and
// returns the last output.
template <typename Distort>
ST_MagCalibration_Output turnAround(int n, V3 centre, double radius, Distort distort) {
    // A new generator on each call, so two calls in one test repeat the same directions.
    Directions d;
    ST_MagCalibration_Output out{};
    for (int i = 0; i < n; ++i) {
        const V3 u = d.next();
        // Deterministic radial noise of at most ±0.2 around `radius`, so the points never lie
        // exactly on one sphere.
        const double noise = 0.2 * std::sin(i * 1.7);
        const double r = radius + noise;
        // `distort` acts on the whole reading, offset included. A distortion that the soft-iron
        // matrix undoes therefore restores both the sphere and its centre.
        out = run(distort(V3{centre.x + r * u.x, centre.y + r * u.y, centre.z + r * u.z}),
                  static_cast<uint32_t>(i * 40'000'000u));
    }
    return out;
}

const auto kNoDistortion = [](V3 v) { return v; };

// Checks each axis separately and labels any failure with `what`. A tolerance of 0 demands exact
// equality after the float is widened to double.
void expectVec(const float* got, V3 want, double tolerance, const char* what) {
    EXPECT_NEAR(got[0], want.x, tolerance) << what;
    EXPECT_NEAR(got[1], want.y, tolerance) << what;
    EXPECT_NEAR(got[2], want.z, tolerance) << what;
}

// Each test builds its own DeviceRoot and creates only /data in it, so the library's directory and
// files are absent until Init or the test creates them.
class MagCalApiTest : public ::testing::Test {
  protected:
    void SetUp() override { root.makeDir("/data"); }
    cvtest::DeviceRoot root;
};

// Without Init the library still runs: zero bias, accuracy 0, and the input passed through. The
// 1e-7 tolerance covers rounding values such as 0.1 to float. Null pointers give -EINVAL.
TEST_F(MagCalApiTest, BeforeCalibrationTheFieldPassesThrough) {
    const ST_MagCalibration_Output out = run({0.1, -0.2, -0.3});
    expectVec(out.bias, {0, 0, 0}, 0, "bias");
    expectVec(out.reserved, {0, 0, 0}, 0, "unused");
    expectVec(out.calibrated, {0.1, -0.2, -0.3}, 1e-7, "calibrated");
    EXPECT_EQ(out.accuracy, 0);
    EXPECT_EQ(-EINVAL, ST_MagCalibration_API_Run(nullptr, nullptr));
}

TEST_F(MagCalApiTest, SamplesOnASphereGiveItsCentre) {
    // Every test passes 40 as the period; a period of 0 is refused with -EINVAL.
    ASSERT_EQ(0, ST_MagCalibration_API_Init(40));
    const V3 centre{20, -10, 35};
    // Five samples are too few for any accuracy. The following 300-sample call starts again from
    // the same seed, so it replays those five directions first.
    EXPECT_EQ(turnAround(5, centre, 45, kNoDistortion).accuracy, 0) << "too few samples";
    const ST_MagCalibration_Output out = turnAround(300, centre, 45, kNoDistortion);
    EXPECT_EQ(out.accuracy, 3);
    expectVec(out.bias, centre, 0.5, "offset");
    // With the bias removed, the calibrated sample lies on the sphere, so its length is near the
    // radius 45, within the ±0.2 noise.
    const double length = std::sqrt(out.calibrated[0] * out.calibrated[0] +
                                    out.calibrated[1] * out.calibrated[1] +
                                    out.calibrated[2] * out.calibrated[2]);
    EXPECT_NEAR(length, 45, 1.0);
}

TEST_F(MagCalApiTest, SamplesInOnePlaneGiveNoCalibration) {
    ASSERT_EQ(0, ST_MagCalibration_API_Init(40));
    ST_MagCalibration_Output out{};
    // Every sample has z = 35, so the points span only a circle. The centre along Z cannot be
    // found, and the library must report nothing, leaving the bias exactly zero.
    for (int i = 0; i < 200; ++i) { // turning about Z only
        out = run({20 + 45 * std::cos(i * 0.3), -10 + 45 * std::sin(i * 0.3), 35});
    }
    EXPECT_EQ(out.accuracy, 0);
    expectVec(out.bias, {0, 0, 0}, 0, "offset");
}

// Hand motions of a device in a 48 uT field dipping 60 degrees, sampled at 25 Hz with 0.3 uT of
// noise per axis, behind a hard-iron offset. Each motion is the device's attitude over time.
enum class Motion { kRandom, kTumbling, kFigureEight, kYawOnly };

// `m` maps device axes to world axes, so toDevice multiplies by its transpose, which is the
// inverse of a rotation.
struct Rotation {
    double m[3][3];
    V3 toDevice(V3 w) const { // transpose: world to device
        return {m[0][0] * w.x + m[1][0] * w.y + m[2][0] * w.z,
                m[0][1] * w.x + m[1][1] * w.y + m[2][1] * w.z,
                m[0][2] * w.x + m[1][2] * w.y + m[2][2] * w.z};
    }
};

// Normalizes first, so the random normals and the integrated tumbling quaternion still give a
// proper rotation matrix.
Rotation fromQuaternion(double w, double x, double y, double z) {
    const double n = std::sqrt(w * w + x * x + y * y + z * z);
    w /= n, x /= n, y /= n, z /= n;
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
             {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
             {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

class HandMotion {
  public:
    HandMotion(Motion motion, unsigned seed) : mMotion(motion), mRandom(seed) {}

    // The attitude at sample i (25 Hz).
    Rotation next(int i) {
        // Time in seconds since the first sample.
        const double t = i * kPeriodS;
        switch (mMotion) {
            case Motion::kRandom:
                // Four independent normals, once normalized, give a uniformly random attitude, so
                // this motion jumps to an unrelated attitude on every sample.
                return fromQuaternion(mNormal(mRandom), mNormal(mRandom), mNormal(mRandom),
                                      mNormal(mRandom));
            case Motion::kTumbling: {
                // The turn rate wanders smoothly, up to about 2 rad/s about any axis.
                for (double* w : {&mRate.x, &mRate.y, &mRate.z})
                    *w = std::clamp(*w * 0.98 + 0.15 * mNormal(mRandom), -2.0, 2.0);
                const double half = kPeriodS / 2;
                const double w = mQ[0], x = mQ[1], y = mQ[2], z = mQ[3];
                const V3 r = mRate;
                // A first-order step q += (dt/2)·q⊗(0, ω), with ω in device axes. mQ itself is
                // never renormalized; only the copy passed to fromQuaternion is.
                mQ[0] = w - half * (x * r.x + y * r.y + z * r.z);
                mQ[1] = x + half * (w * r.x + y * r.z - z * r.y);
                mQ[2] = y + half * (w * r.y - x * r.z + z * r.x);
                mQ[3] = z + half * (w * r.z + x * r.y - y * r.x);
                return fromQuaternion(mQ[0], mQ[1], mQ[2], mQ[3]);
            }
            case Motion::kFigureEight: {
                // Yaw swings ±1.2 rad while pitch swings ±0.6 rad at twice the frequency. The
                // quaternion is the yaw about Z multiplied by the pitch about X.
                const double yaw = 1.2 * std::sin(0.9 * t), pitch = 0.6 * std::sin(1.8 * t);
                return fromQuaternion(std::cos(yaw / 2) * std::cos(pitch / 2),
                                      std::cos(yaw / 2) * std::sin(pitch / 2),
                                      std::sin(yaw / 2) * std::sin(pitch / 2),
                                      std::sin(yaw / 2) * std::cos(pitch / 2));
            }
            case Motion::kYawOnly:
                // A turn of 1.2·t rad about Z only. The field therefore traces a circle, and the
                // expected highest accuracy is 0.
                return fromQuaternion(std::cos(0.6 * t), 0, 0, std::sin(0.6 * t));
        }
        return {};
    }
    // Independent Gaussian noise, 0.3 per axis per call.
    double noise() { return 0.3 * mNormal(mRandom); }

    // 0.04 s per sample, which is 25 Hz.
    static constexpr double kPeriodS = 0.04;

  private:
    const Motion mMotion;
    std::mt19937 mRandom;
    std::normal_distribution<double> mNormal;
    V3 mRate{1.0, -0.5, 0.7};
    double mQ[4] = {1, 0, 0, 0};
};

// lowestFinalAccuracy applies to the last of the 1500 samples, which is 60 s at 25 Hz;
// highestAccuracy bounds every sample.
struct MotionCase {
    const char* name;
    Motion motion;
    int lowestFinalAccuracy; // after a minute
    int highestAccuracy;
};

class MagCalMotion : public MagCalApiTest, public testing::WithParamInterface<MotionCase> {};

// For five seeds, each starting without saved state, the test checks that accuracy 3 only ever
// comes with a bias within 2 of the offset. A bias more than 5 off may only come with accuracy 1
// or less.
TEST_P(MagCalMotion, AccuracyNeverOverstatesTheOffset) {
    const MotionCase& c = GetParam();
    const V3 offset{20, -35, 12};
    const double dip = 60 * M_PI / 180;
    // Dip 60°: 24 horizontal along Y and -41.57 vertical along Z (48·cos 60° and 48·sin 60°).
    const V3 earth{0, 48 * std::cos(dip), -48 * std::sin(dip)};
    for (unsigned seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        // DeInit saves the state, so removing the file afterwards keeps one seed's fit from
        // reaching the next seed.
        ST_MagCalibration_API_DeInit(40);
        root.remove(kStateFile);
        ASSERT_EQ(0, ST_MagCalibration_API_Init(40));
        HandMotion hand(c.motion, seed);
        ST_MagCalibration_Output out{};
        int highest = 0;
        for (int i = 0; i < 1500; ++i) {
            const V3 f = hand.next(i).toDevice(earth);
            out = run({f.x + offset.x + hand.noise(), f.y + offset.y + hand.noise(),
                       f.z + offset.z + hand.noise()},
                      static_cast<uint32_t>(i * 40));
            const double error = std::hypot(out.bias[0] - offset.x, out.bias[1] - offset.y,
                                            out.bias[2] - offset.z);
            highest = std::max(highest, out.accuracy);
            if (out.accuracy == 3) {
                ASSERT_LE(error, 2.0) << "sample " << i;
            }
            if (error > 5) {
                ASSERT_LE(out.accuracy, 1) << "sample " << i << ", off by " << error;
            }
        }
        EXPECT_GE(out.accuracy, c.lowestFinalAccuracy);
        EXPECT_LE(highest, c.highestAccuracy);
    }
}

// Random and tumbling motion cover all directions and must end at accuracy 3 or at least 2. Figure
// eight may never calibrate. Yaw-only must never rise above 0. The lambda gives each case its
// name.
INSTANTIATE_TEST_SUITE_P(Motions, MagCalMotion,
                         testing::Values(MotionCase{"Random", Motion::kRandom, 3, 3},
                                         MotionCase{"Tumbling", Motion::kTumbling, 2, 3},
                                         MotionCase{"FigureEight", Motion::kFigureEight, 0, 3},
                                         MotionCase{"YawOnly", Motion::kYawOnly, 0, 0}),
                         [](const testing::TestParamInfo<MotionCase>& info) {
                             return info.param.name;
                         });

// The matrix file holds three rows of three numbers. Before any fit, diag(2, 0.5, 1) already maps
// (10, 10, 10) to (20, 5, 10).
TEST_F(MagCalApiTest, SoftIronMatrixIsApplied) {
    root.write(kMatrixFile, "2 0 0\n0 0.5 0\n0 0 1\n");
    ASSERT_EQ(0, ST_MagCalibration_API_Init(40));
    expectVec(run({10, 10, 10}).calibrated, {20, 5, 10}, 1e-5, "scaled");

    // A field squeezed by the inverse of the matrix is round again after it.
    const V3 centre{-15, 25, 5};
    // Halving x and doubling y is the inverse of the matrix, so after the matrix the points are
    // round again about the original centre, and that centre must come out as the bias.
    const ST_MagCalibration_Output out = turnAround(300, centre, 40, [](V3 v) {
        return V3{v.x / 2, v.y * 2, v.z};
    });
    EXPECT_EQ(out.accuracy, 3);
    expectVec(out.bias, centre, 0.5, "offset");
}

TEST_F(MagCalApiTest, UnusableMatrixFilesGiveIdentity) {
    // Three files the library must reject: a singular matrix (row 2 is twice row 1), a NaN entry,
    // and a word that does not parse. Each must leave the sample unchanged.
    const char* cases[] = {"1 2 3\n2 4 6\n0 0 1\n", "2 0 0\n0 nan 0\n0 0 2\n",
                           "2 0 0\n0 2 0\n0 0 two\n"};
    for (const char* text : cases) {
        root.write(kMatrixFile, text);
        ASSERT_EQ(0, ST_MagCalibration_API_Init(40));
        expectVec(run({10, 10, 10}).calibrated, {10, 10, 10}, 1e-5, text);
        // DeInit lets the next Init read the matrix file again.
        ST_MagCalibration_API_DeInit(40);
    }
}

// Uses symlink_status, so a symbolic link at kDir would fail the directory check.
TEST_F(MagCalApiTest, InitCreatesTheDirectoryAndASecondInitDoesNothing) {
    ASSERT_EQ(0, ST_MagCalibration_API_Init(40));
    const auto status = std::filesystem::symlink_status(root.path(kDir));
    ASSERT_TRUE(std::filesystem::is_directory(status));
    EXPECT_EQ(status.permissions(), std::filesystem::perms(0775));

    root.write(kMatrixFile, "2 0 0\n0 2 0\n0 0 2\n");
    root.write(kStateFile, sttest::savedStateFile());
    // A second Init without DeInit reads neither file, so (1, 1, 1) is neither scaled by 2 nor
    // offset, and accuracy stays 0.
    ASSERT_EQ(0, ST_MagCalibration_API_Init(40));
    const ST_MagCalibration_Output out = run({1, 1, 1});
    expectVec(out.calibrated, {1, 1, 1}, 1e-6, "neither file was read again");
    EXPECT_EQ(out.accuracy, 0);
}

TEST_F(MagCalApiTest, SavedStateIsLoadedAndSavedInTheSameLayout) {
    root.write(kStateFile, sttest::savedStateFile());
    ASSERT_EQ(0, ST_MagCalibration_API_Init(40));
    // With the saved offset (12.5, -7.25, 30), the sample leaves (45, 0, 0). All of these values
    // are exact in binary floating point, so a tolerance of 0 holds.
    const ST_MagCalibration_Output out = run({57.5, -7.25, 30}); // a held sample
    expectVec(out.bias, {12.5, -7.25, 30}, 0, "offset");
    expectVec(out.calibrated, {45, 0, 0}, 0, "calibrated");
    EXPECT_EQ(out.accuracy, 3);
    // Removing the file first shows that DeInit writes it anew, byte for byte equal to what was
    // loaded.
    root.remove(kStateFile);
    ASSERT_EQ(0, ST_MagCalibration_API_DeInit(40));
    EXPECT_EQ(root.read(kStateFile), sttest::savedStateFile());
}

TEST_F(MagCalApiTest, DeInitSavesOnceAndRunGoesOn) {
    ASSERT_EQ(0, ST_MagCalibration_API_Init(40));
    const V3 centre{20, -10, 35};
    turnAround(300, centre, 45, kNoDistortion);
    ASSERT_EQ(0, ST_MagCalibration_API_DeInit(40));
    const std::string saved = root.read(kStateFile);
    // The saved file is 188 bytes, and its first eight bytes must match these.
    ASSERT_EQ(saved.size(), 188u);
    EXPECT_EQ(saved.substr(0, 8), sttest::bytes({'S', 'T', 'M', 'C', 0x01, 0x00, 13, 0x00}));

    root.remove(kStateFile);
    EXPECT_EQ(0, ST_MagCalibration_API_DeInit(40));
    EXPECT_FALSE(root.exists(kStateFile)) << "a second DeInit does nothing";

    // Run keeps working after DeInit with the fit intact: (20, -10, 80) minus the centre is (0, 0,
    // 45), on the sphere of radius 45.
    const ST_MagCalibration_Output out = run({20, -10, 80});
    EXPECT_EQ(out.accuracy, 3);
    expectVec(out.bias, centre, 0.5, "offset kept after DeInit");

    // Init again reads the state back.
    root.write(kStateFile, saved);
    // An Init and DeInit round trip must write back the same bytes it read.
    ASSERT_EQ(0, ST_MagCalibration_API_Init(40));
    ASSERT_EQ(0, ST_MagCalibration_API_DeInit(40));
    EXPECT_EQ(root.read(kStateFile), saved);
}

TEST_F(MagCalApiTest, DamagedStateFileIsIgnored) {
    std::string damaged = sttest::savedStateFile();
    // Flipping a single bit must make the whole file rejected: the offset stays zero and accuracy
    // stays 0.
    damaged[9] ^= 0x01;
    root.write(kStateFile, damaged);
    ASSERT_EQ(0, ST_MagCalibration_API_Init(40));
    const ST_MagCalibration_Output out = run({1, 2, 3});
    expectVec(out.bias, {0, 0, 0}, 0, "offset");
    EXPECT_EQ(out.accuracy, 0);
}

TEST_F(MagCalApiTest, WithoutItsDirectoryTheLibraryIsNotInitialised) {
    // A plain file at the directory path makes Init fail. DeInit on the uninitialised library
    // still returns 0 and leaves that file untouched.
    root.write(kDir, "not a directory");
    EXPECT_EQ(-ENOTDIR, ST_MagCalibration_API_Init(40));
    EXPECT_EQ(0, ST_MagCalibration_API_DeInit(40));
    EXPECT_EQ(root.read(kDir), "not a directory");

    root.remove(kDir);
    // Once the path is free, Init creates the directory, and DeInit writes a state file even
    // though no sample was run.
    EXPECT_EQ(0, ST_MagCalibration_API_Init(40));
    EXPECT_EQ(0, ST_MagCalibration_API_DeInit(40));
    EXPECT_TRUE(root.exists(kStateFile));
}

TEST_F(MagCalApiTest, InitRefusesAPeriodBelowOneMillisecond) {
    // A period of 0 is refused before anything is created on disk.
    EXPECT_EQ(-EINVAL, ST_MagCalibration_API_Init(0));
    EXPECT_FALSE(root.exists(kDir));
}

TEST_F(MagCalApiTest, NonFiniteSamplesLeaveTheStateAlone) {
    root.write(kStateFile, sttest::savedStateFile());
    ASSERT_EQ(0, ST_MagCalibration_API_Init(40));
    // A NaN sample comes back as NaN, but neither it nor the infinite sample may change the loaded
    // state: DeInit must write the file exactly as it was read.
    EXPECT_TRUE(std::isnan(run({NAN, 0, 0}).calibrated[0]));
    run({INFINITY, 100, 100});
    root.remove(kStateFile);
    ST_MagCalibration_API_DeInit(40);
    EXPECT_EQ(root.read(kStateFile), sttest::savedStateFile());
}

} // namespace
