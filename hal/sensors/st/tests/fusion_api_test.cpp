// The fusion library through its C interface, as the reference sensors module drives it.
#include <gtest/gtest.h>

#include <cvtest/device_root.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "iNemoEngine_API.h"
#include "st_test_util.h"

using sttest::bytes;

namespace {

// Standard gravity in m/s^2; a still, flat device reads (0, 0, kG).
constexpr float kG = 9.80665f;
// 10 ms per step, so 100 steps span one second of sensor time.
constexpr int64_t kDtNs = 10'000'000;

// The record the sensors module fills in.
iNemoEngine_API_Params moduleParams() {
    // 50 Hz, mode 2, three positive constants and four set to -1, and no bias file path, so the
    // library falls back to /data/iNemo_gbias.dat as the later tests show.
    return {50.0f, 2, {0.00055f, 0.0012f, 0.000475f, -1, -1, -1, -1}, nullptr};
}
// Knob values are 0 or 1; RefusesInvalidRecords shows that 2 is refused.
constexpr iNemoEngine_API_Knobs kModuleKnobs{1, 0, 1};

struct V3 {
    float x, y, z;
};

// Packs one sample in the order the library reads it: accelerometer in slots 0 to 2, gyroscope in
// rad/s in slots 6 to 8, and a fixed triple in between.
void step(V3 acc, V3 gyro, int64_t dt = kDtNs) {
    const float in[9] = {acc.x, acc.y, acc.z, 0, 0.7f, 0.7f, gyro.x, gyro.y, gyro.z};
    iNemoEngine_API_Run(dt, in);
}

void steps(int n, V3 acc, V3 gyro) {
    for (int i = 0; i < n; ++i)
        step(acc, gyro);
}

// The accelerometer of a still device turned by `angle` about X.
V3 tiltedAbout_X(double angle) {
    // For example angle 0.5 gives about (0, 4.70, 8.61); the length stays kG for any angle.
    return {0, static_cast<float>(kG * std::sin(angle)), static_cast<float>(kG * std::cos(angle))};
}

class FusionApiTest : public ::testing::Test {
  protected:
    // Every test starts with /data present, since the default bias file is written there.
    void SetUp() override { root.makeDir("/data"); }
    void init() {
        const iNemoEngine_API_Params params = moduleParams();
        // Loops in later tests call this per case, so each case starts from a fresh
        // initialisation.
        ASSERT_EQ(0, iNemoEngine_API_Initialization(&params, &kModuleKnobs));
    }
    cvtest::DeviceRoot root;
};

void expectNear(const float* got, V3 want, float tolerance, const char* what) {
    EXPECT_NEAR(got[0], want.x, tolerance) << what;
    EXPECT_NEAR(got[1], want.y, tolerance) << what;
    EXPECT_NEAR(got[2], want.z, tolerance) << what;
}

TEST_F(FusionApiTest, AcceptsTheModulesRecordBytes) {
    // 36 bytes as the module lays them out, then the null file path.
    const std::string record = bytes({0x00, 0x00, 0x48, 0x42, // 50.0 Hz
                                      0x02, 0x00, 0x00, 0x00, // mode 2, padding
                                      0xE0, 0x2D, 0x10, 0x3A, // 0.00055
                                      0x52, 0x49, 0x9D, 0x3A, // 0.0012
                                      0x6C, 0x09, 0xF9, 0x39, // 0.000475
                                      0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x80, 0xBF,
                                      0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x80, 0xBF});
    iNemoEngine_API_Params params;
    // Filling with 0xFF first leaves every byte past the 36-byte record non-zero, so
    // initialisation must not depend on those bytes.
    std::memset(&params, 0xFF, sizeof(params));
    std::memcpy(&params, record.data(), record.size());
    params.gbias_file = nullptr;
    const uint8_t knobs[3] = {1, 0, 1};
    iNemoEngine_API_Knobs k;
    // The knobs are copied from three raw bytes in the module's order.
    std::memcpy(&k, knobs, sizeof(k));
    EXPECT_EQ(0, iNemoEngine_API_Initialization(&params, &k));
}

TEST_F(FusionApiTest, RefusesInvalidRecords) {
    const struct {
        const char* name;
        std::function<void(iNemoEngine_API_Params&, iNemoEngine_API_Knobs&)> spoil;
    } cases[] = {
            {"rate below 30", [](auto& p, auto&) { p.sample_rate_hz = 29.9f; }},
            {"rate above 60", [](auto& p, auto&) { p.sample_rate_hz = 60.1f; }},
            {"rate NaN", [](auto& p, auto&) { p.sample_rate_hz = NAN; }},
            {"mode 4", [](auto& p, auto&) { p.mode = 4; }},
            {"constant 0", [](auto& p, auto&) { p.constants[0] = 0; }},
            {"constant -2", [](auto& p, auto&) { p.constants[3] = -2; }},
            {"constant NaN", [](auto& p, auto&) { p.constants[1] = NAN; }},
            {"constant infinite", [](auto& p, auto&) { p.constants[5] = INFINITY; }},
            {"bias share above 1", [](auto& p, auto&) { p.constants[4] = 1.5f; }},
            {"knob 2", [](auto&, auto& k) { k.tilt_correction = 2; }},
    };
    // Each case starts from the valid record and spoils one field, so -EINVAL comes from that
    // field alone; 29.9 and 60.1 sit just outside the 30 to 60 Hz range.
    for (const auto& c : cases) {
        iNemoEngine_API_Params p = moduleParams();
        iNemoEngine_API_Knobs k = kModuleKnobs;
        c.spoil(p, k);
        EXPECT_EQ(-EINVAL, iNemoEngine_API_Initialization(&p, &k)) << c.name;
    }
    const iNemoEngine_API_Params p = moduleParams();
    EXPECT_EQ(-EINVAL, iNemoEngine_API_Initialization(nullptr, &kModuleKnobs));
    EXPECT_EQ(-EINVAL, iNemoEngine_API_Initialization(&p, nullptr));

    // Still not initialised: nothing runs, nothing is answered, nothing is saved.
    EXPECT_LT(iNemoEngine_API_enable_9X(1), 0);
    steps(10, {0, 0, kG}, {});
    float out[3];
    EXPECT_NE(0, iNemoEngine_API_Get_Gravity(out));
    EXPECT_LT(iNemoEngine_API_enable_9X(0), 0);
    EXPECT_FALSE(root.exists("/data/iNemo_gbias.dat"));
}

TEST_F(FusionApiTest, GettersAnswerOnlyWhenTheirFilterIsOnAndHasAnEstimate) {
    // A getter that refuses must leave its output as it was; comparing the bytes with the -7
    // sentinel detects any write.
    const float sentinel[4] = {-7, -7, -7, -7};
    float g[3], l[3], q[4];
    auto reset = [&] {
        std::memcpy(g, sentinel, sizeof(g));
        std::memcpy(l, sentinel, sizeof(l));
        std::memcpy(q, sentinel, sizeof(q));
    };
    // gravity checks both 9-axis getters and quaternion checks the 6-axis one; each refusal must
    // return non-zero and leave its buffer untouched.
    auto expectNoResult = [&](const char* when, bool gravity, bool quaternion) {
        reset();
        if (gravity) {
            EXPECT_NE(0, iNemoEngine_API_Get_Gravity(g)) << when;
            EXPECT_NE(0, iNemoEngine_API_Get_Linear_Acceleration(l)) << when;
            EXPECT_EQ(0, std::memcmp(g, sentinel, sizeof(g))) << when;
            EXPECT_EQ(0, std::memcmp(l, sentinel, sizeof(l))) << when;
        }
        if (quaternion) {
            EXPECT_NE(0, iNemoEngine_API_Get_6X_Quaternion(q)) << when;
            EXPECT_EQ(0, std::memcmp(q, sentinel, sizeof(q))) << when;
        }
    };

    expectNoResult("before initialisation", true, true);
    init();
    expectNoResult("both filters start off", true, true);
    steps(5, {0, 0, kG}, {});
    expectNoResult("steps while off", true, true);

    ASSERT_EQ(0, iNemoEngine_API_enable_9X(1));
    expectNoResult("no step since enabling", true, true);
    // A zero accelerometer sample gives no estimate even though a step ran; the first non-zero one
    // does.
    step({0, 0, 0}, {});
    expectNoResult("no accelerometer data yet", true, true);
    step({0, 0, kG}, {});
    EXPECT_EQ(0, iNemoEngine_API_Get_Gravity(g));
    EXPECT_EQ(0, iNemoEngine_API_Get_Linear_Acceleration(l));
    expectNoResult("6-axis filter still off", false, true);

    ASSERT_EQ(0, iNemoEngine_API_enable_6X(1));
    expectNoResult("6-axis filter has no step yet", false, true);
    step({0, 0, kG}, {});
    EXPECT_EQ(0, iNemoEngine_API_Get_6X_Quaternion(q));

    // Switching the 9-axis filter off does not affect the 6-axis quaternion.
    iNemoEngine_API_enable_9X(0);
    expectNoResult("9-axis filter off again", true, false);
    EXPECT_EQ(0, iNemoEngine_API_Get_6X_Quaternion(q));

    EXPECT_EQ(-EINVAL, iNemoEngine_API_Get_Gravity(nullptr));
    EXPECT_EQ(-EINVAL, iNemoEngine_API_Get_6X_Quaternion(nullptr));
}

TEST_F(FusionApiTest, StillDataGivesGravityEqualToTheAcceleration) {
    // The last case keeps the length kG: 5^2 + 4^2 = 41, so z = sqrt(96.17 - 41), about 7.43. Each
    // case reinitialises and runs 300 steps, 3 s.
    const V3 cases[] = {{0, 0, kG}, tiltedAbout_X(0.5), tiltedAbout_X(-1.2),
                        {kG, 0, 0}, {0, 0, -kG},        {5.0f, -4.0f, std::sqrt(kG * kG - 41.0f)}};
    for (const V3& acc : cases) {
        init();
        iNemoEngine_API_enable_9X(1);
        steps(300, acc, {});
        float g[3], l[3];
        ASSERT_EQ(0, iNemoEngine_API_Get_Gravity(g));
        ASSERT_EQ(0, iNemoEngine_API_Get_Linear_Acceleration(l));
        expectNear(g, acc, 1e-3f, "gravity");
        expectNear(l, {0, 0, 0}, 1e-3f, "linear acceleration");
    }
}

TEST_F(FusionApiTest, LinearAccelerationIsAccelerationMinusGravity) {
    init();
    iNemoEngine_API_enable_9X(1);
    steps(100, {0, 0, kG}, {});
    const V3 push{1.0f, -0.5f, kG + 0.25f};
    step(push, {});
    float g[3], l[3];
    ASSERT_EQ(0, iNemoEngine_API_Get_Gravity(g));
    ASSERT_EQ(0, iNemoEngine_API_Get_Linear_Acceleration(l));
    // Linear acceleration must equal the sample minus the reported gravity, and one step may
    // barely move gravity, so the push shows through to within 0.05.
    expectNear(l, {push.x - g[0], push.y - g[1], push.z - g[2]}, 1e-5f, "difference");
    expectNear(l, {1.0f, -0.5f, 0.25f}, 0.05f, "push");
}

TEST_F(FusionApiTest, OneRadianPerSecondAboutZForOneSecondTurnsOneRadian) {
    init();
    iNemoEngine_API_enable_6X(1);
    step({0, 0, kG}, {});
    float q0[4], q1[4];
    ASSERT_EQ(0, iNemoEngine_API_Get_6X_Quaternion(q0));
    expectNear(q0, {0, 0, 0}, 1e-6f, "flat start");
    EXPECT_NEAR(q0[3], 1, 1e-6);
    // 100 steps of 10 ms at 1 rad/s make 1 rad, so q1 should be about (0, 0, 0.479, 0.878).
    steps(100, {0, 0, kG}, {0, 0, 1});
    ASSERT_EQ(0, iNemoEngine_API_Get_6X_Quaternion(q1));
    // x, y, z, w of a turn by 1 rad about Z.
    expectNear(q1, {0, 0, std::sin(0.5f)}, 1e-4f, "turned");
    EXPECT_NEAR(q1[3], std::cos(0.5f), 1e-4);
    // The quaternion must stay unit length through integration.
    EXPECT_NEAR(q1[0] * q1[0] + q1[1] * q1[1] + q1[2] * q1[2] + q1[3] * q1[3], 1, 1e-5);
}

TEST_F(FusionApiTest, QuaternionKeepsWNonNegative) {
    init();
    iNemoEngine_API_enable_6X(1);
    step({0, 0, kG}, {});
    steps(400, {0, 0, kG}, {0, 0, 1}); // 4 rad: beyond half a turn, w would turn negative
    float q[4];
    ASSERT_EQ(0, iNemoEngine_API_Get_6X_Quaternion(q));
    // Half of 4 rad is 2 rad, where cos is about -0.416; the same rotation with all four signs
    // flipped gives w about 0.416 and |z| about 0.909.
    EXPECT_GE(q[3], 0);
    // Rotation by 4 rad about Z is the same as by 4 - 2 pi.
    EXPECT_NEAR(std::fabs(q[2]), std::fabs(std::sin(2.0f)), 1e-3);
    EXPECT_NEAR(q[3], std::fabs(std::cos(2.0f)), 1e-3);
}

TEST_F(FusionApiTest, TiltedStartGivesTheTiltAtOnce) {
    const double tilt = 0.7;
    init();
    iNemoEngine_API_enable_6X(1);
    // The first accelerometer sample sets the tilt at once: 0.7 rad about X gives (sin 0.35, 0, 0,
    // cos 0.35), about (0.343, 0, 0, 0.939).
    step(tiltedAbout_X(tilt), {});
    float q[4];
    ASSERT_EQ(0, iNemoEngine_API_Get_6X_Quaternion(q));
    expectNear(q, {static_cast<float>(std::sin(tilt / 2)), 0, 0}, 1e-5f, "tilt about X");
    EXPECT_NEAR(q[3], std::cos(tilt / 2), 1e-5);
}

TEST_F(FusionApiTest, TiltConvergesTowardsTheAccelerometer) {
    init();
    iNemoEngine_API_enable_9X(1);
    steps(10, {0, 0, kG}, {});
    // 0.6 rad gives y about 5.54 and z about 8.09; after one step gravity must still be more than
    // 1 m/s^2 off in y.
    const V3 tilted = tiltedAbout_X(0.6);
    step(tilted, {});
    float g[3];
    ASSERT_EQ(0, iNemoEngine_API_Get_Gravity(g));
    EXPECT_GT(std::fabs(g[1] - tilted.y), 1.0f) << "not there yet after one step";
    steps(500, tilted, {});
    ASSERT_EQ(0, iNemoEngine_API_Get_Gravity(g));
    expectNear(g, tilted, 1e-2f, "after 5 s");
}

TEST_F(FusionApiTest, TiltCorrectionNeverOvershootsOnLongSteps) {
    // The fastest mode's gain (4/s) over steps of 0.25 s and 1 s.
    for (const int64_t dt : {250'000'000LL, 1'000'000'000LL}) {
        iNemoEngine_API_Params params = moduleParams();
        params.mode = 3;
        ASSERT_EQ(0, iNemoEngine_API_Initialization(&params, &kModuleKnobs));
        iNemoEngine_API_enable_9X(1);
        step({0, 0, kG}, {});
        const V3 tilted = tiltedAbout_X(0.6);
        float g[3];
        // Starting huge lets the first step pass; after that the error may shrink or hold, with
        // 1e-4 of slack, but never grow between steps.
        double lastError = 1e9;
        for (int i = 0; i < 20; ++i) {
            step(tilted, {}, dt);
            ASSERT_EQ(0, iNemoEngine_API_Get_Gravity(g));
            // x stays 0 for a tilt about X, so only the y and z errors count.
            const double error = std::hypot(g[1] - tilted.y, g[2] - tilted.z);
            EXPECT_LE(error, lastError + 1e-4) << "dt " << dt << ", step " << i;
            lastError = error;
        }
        expectNear(g, tilted, 1e-3f, "converged");
    }
}

TEST_F(FusionApiTest, LearnsAStillGyroscopeOffsetAndSavesIt) {
    const std::string file = root.path("/data/custom_gbias.dat");
    iNemoEngine_API_Params params = moduleParams();
    // A custom path replaces the default; the end of the test checks that the default file never
    // appears.
    params.gbias_file = file.c_str();
    ASSERT_EQ(0, iNemoEngine_API_Initialization(&params, &kModuleKnobs));
    iNemoEngine_API_enable_6X(1);
    const V3 offset{0.01f, -0.02f, 0.03f};
    step({0, 0, kG}, offset);
    // 1001 steps of 10 ms give about 10 s of still data to learn from.
    steps(1000, {0, 0, kG}, offset);
    // Once learned, the offset no longer turns the device.
    float q0[4], q1[4];
    ASSERT_EQ(0, iNemoEngine_API_Get_6X_Quaternion(q0));
    steps(100, {0, 0, kG}, offset);
    ASSERT_EQ(0, iNemoEngine_API_Get_6X_Quaternion(q1));
    // Over 100 more steps with the same offset, the Z part of the quaternion may move by under
    // 1e-4.
    EXPECT_NEAR(q0[2], q1[2], 1e-4);

    ASSERT_EQ(0, iNemoEngine_API_enable_6X(0));
    const std::string saved = root.read("/data/custom_gbias.dat");
    // Disabling the 6-axis filter saves the bias: twelve bytes, three floats in rad/s.
    ASSERT_EQ(saved.size(), 12u);
    float bias[3];
    std::memcpy(bias, saved.data(), sizeof(bias));
    expectNear(bias, offset, 1e-5f, "saved bias (rad/s)");
    EXPECT_FALSE(root.exists("/data/iNemo_gbias.dat"));
}

// Samples of a real unit at the module's 50 Hz: 0.02 m/s^2 of accelerometer noise and
// 0.003 rad/s of gyroscope noise per axis.
class NoisySensors {
  public:
    // A fixed seed makes each run's noise the same, so failures reproduce.
    explicit NoisySensors(unsigned seed) : mRandom(seed) {}
    void step(V3 acc, V3 gyro) {
        const float in[9] = {
                acc.x + noise(0.02),   acc.y + noise(0.02),   acc.z + noise(0.02),  0, 0.7f, 0.7f,
                gyro.x + noise(0.003), gyro.y + noise(0.003), gyro.z + noise(0.003)};
        // Each sample advances 20 ms, the 50 Hz of moduleParams, unlike step(), which uses 10 ms.
        iNemoEngine_API_Run(kStepNs, in);
    }
    static constexpr int64_t kStepNs = 20'000'000;

  private:
    // The default normal_distribution has mean 0 and standard deviation 1, scaled here to sigma.
    float noise(double sigma) { return static_cast<float>(sigma * mNormal(mRandom)); }
    std::mt19937 mRandom;
    std::normal_distribution<double> mNormal;
};

// The bias the library saved, in rad/s.
V3 savedBias(const cvtest::DeviceRoot& root) {
    const std::string saved = root.read("/data/iNemo_gbias.dat");
    V3 bias{};
    // Any other file size leaves the bias at zero.
    if (saved.size() == sizeof(bias)) std::memcpy(&bias, saved.data(), sizeof(bias));
    return bias;
}

TEST_F(FusionApiTest, LearnsTheOffsetOfANoisyGyroscopeLyingStill) {
    const V3 offset{0.0175f, 0.0f, -0.0087f}; // 1 and -0.5 degrees per second
    for (unsigned seed = 1; seed <= 3; ++seed) {
        init();
        iNemoEngine_API_enable_6X(1);
        NoisySensors unit(seed);
        for (int i = 0; i < 1500; ++i) // 30 s
            unit.step({0, 0, kG}, offset);
        ASSERT_EQ(0, iNemoEngine_API_enable_6X(0));
        const V3 bias = savedBias(root);
        float learned[3] = {bias.x, bias.y, bias.z};
        // 0.0015 rad/s is under a tenth of a degree per second; three seeds guard against one
        // lucky noise sequence.
        expectNear(learned, offset, 0.0015f, "learned offset");
    }
}

TEST_F(FusionApiTest, SlowSteadyTiltTeachesNoOffset) {
    // 5 degrees per second about X: steady enough for the gyroscope alone to look still, but
    // the accelerometer sees the device turn.
    const double rate = 5 * M_PI / 180;
    init();
    iNemoEngine_API_enable_6X(1);
    NoisySensors unit(7);
    for (int i = 0; i < 1000; ++i) {
        // angle = rate times elapsed time; after 1000 steps of 20 ms it reaches 20 s x 0.0873
        // rad/s, about 1.75 rad.
        const double angle = rate * i * NoisySensors::kStepNs * 1e-9;
        unit.step(tiltedAbout_X(angle), {static_cast<float>(rate), 0, 0});
    }
    ASSERT_EQ(0, iNemoEngine_API_enable_6X(0));
    // The steady rate about X must not be taken for an offset.
    EXPECT_NEAR(savedBias(root).x, 0, 0.002);
}

TEST_F(FusionApiTest, TurningDeviceTeachesNoOffset) {
    init();
    iNemoEngine_API_enable_6X(1);
    for (int i = 0; i < 1000; ++i) {
        // A rate that keeps changing, swinging between -0.3 and 0.3 rad/s.
        step({0, 0, kG}, {0, 0, static_cast<float>(0.3 * std::sin(i * 0.05))});
    }
    steps(200, {0, 0, kG}, {0, 0, 1.0f}); // steady, but far too fast for an offset
    iNemoEngine_API_enable_6X(0);
    // No offset learned means the saved file holds three zero floats.
    EXPECT_EQ(root.read("/data/iNemo_gbias.dat"), bytes({F_ZERO, F_ZERO, F_ZERO}));
}

TEST_F(FusionApiTest, BiasFileRoundTripsAndEveryDisableSavesIt) {
    const std::string content = bytes({F_0_01, F_MINUS_0_02, F_0_03});
    root.write("/data/iNemo_gbias.dat", content);
    init();
    // init() has loaded the file; removing it means any later copy must come from the library's
    // save.
    root.remove("/data/iNemo_gbias.dat");
    // Releasing a filter that was never on saves too.
    ASSERT_EQ(0, iNemoEngine_API_enable_9X(0));
    EXPECT_EQ(root.read("/data/iNemo_gbias.dat"), content);
    root.remove("/data/iNemo_gbias.dat");
    iNemoEngine_API_enable_6X(1);
    EXPECT_FALSE(root.exists("/data/iNemo_gbias.dat")) << "switching on saves nothing";
    ASSERT_EQ(0, iNemoEngine_API_enable_6X(0));
    EXPECT_EQ(root.read("/data/iNemo_gbias.dat"), content);
}

TEST_F(FusionApiTest, LoadedBiasIsSubtracted) {
    // (0.01, -0.02, 0.03) rad/s saved earlier; the same rates while still do not turn the device.
    root.write("/data/iNemo_gbias.dat", bytes({F_0_01, F_MINUS_0_02, F_0_03}));
    init();
    iNemoEngine_API_enable_6X(1);
    // 50 steps feed exactly the loaded rates; once those are subtracted the device is still, so
    // the quaternion stays identity.
    steps(50, {0, 0, kG}, {0.01f, -0.02f, 0.03f});
    float q[4];
    ASSERT_EQ(0, iNemoEngine_API_Get_6X_Quaternion(q));
    expectNear(q, {0, 0, 0}, 1e-5f, "no turn");
}

TEST_F(FusionApiTest, UnusableBiasFilesAreIgnored) {
    // NaN, eight bytes, infinity and an out-of-range 100: each is ignored, leaving a zero bias
    // that the later save writes out.
    const std::string cases[] = {bytes({F_NAN, F_0_01, F_0_01}), bytes({F_0_01, F_0_01}),
                                 bytes({F_0_01, F_INF, F_0_01}), bytes({F_100_0, F_0_01, F_0_01})};
    for (const std::string& content : cases) {
        root.write("/data/iNemo_gbias.dat", content);
        init();
        iNemoEngine_API_enable_6X(1);
        steps(20, {0, 0, kG}, {});
        float q[4];
        ASSERT_EQ(0, iNemoEngine_API_Get_6X_Quaternion(q));
        expectNear(q, {0, 0, 0}, 1e-6f, "finite, untouched attitude");
        iNemoEngine_API_enable_6X(0);
        EXPECT_EQ(root.read("/data/iNemo_gbias.dat"), bytes({F_ZERO, F_ZERO, F_ZERO}));
    }
}

TEST_F(FusionApiTest, NonFiniteInputIsSkipped) {
    init();
    iNemoEngine_API_enable_9X(1);
    steps(20, {0, 0, kG}, {});
    // A NaN accelerometer sample and an infinite gyroscope sample are each dropped, so gravity
    // stays within 1e-4 of flat.
    step({NAN, 0, kG}, {});
    step({0, 0, kG}, {INFINITY, 0, 0});
    float g[3];
    ASSERT_EQ(0, iNemoEngine_API_Get_Gravity(g));
    expectNear(g, {0, 0, kG}, 1e-4f, "unchanged");
}

TEST_F(FusionApiTest, PollAndBinderThreadsMayCallAtOnce) {
    init();
    iNemoEngine_API_enable_9X(1);
    // The poll thread feeds 20000 turning samples while this thread toggles the 6-axis filter and
    // reads the quaternion.
    std::thread poll([] {
        for (int i = 0; i < 20000; ++i)
            step({0, 0, kG}, {0.5f, 0, 1.0f});
    });
    for (int i = 0; i < 20000; ++i) { // a binder thread switching game rotation
        // Even thousands switch on and odd ones switch off: i = 0 on, 1000 off, 2000 on.
        if (i % 1000 == 0) iNemoEngine_API_enable_6X(i / 1000 % 2 == 0); // off saves the file
        float q[4];
        if (iNemoEngine_API_Get_6X_Quaternion(q) == 0) {
            const float norm = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
            // A torn read would show as a quaternion of the wrong length or with a negative w.
            ASSERT_NEAR(norm, 1, 1e-4);
            ASSERT_GE(q[3], 0);
        }
    }
    poll.join();
    float g[3];
    EXPECT_EQ(0, iNemoEngine_API_Get_Gravity(g));
    // After the concurrent run gravity must still be answered and finite.
    EXPECT_TRUE(std::isfinite(g[0]) && std::isfinite(g[1]) && std::isfinite(g[2]));
}

} // namespace
