/*
 * makeFusionConfig checks the caller's parameter and knob records and turns them into a
 * FusionConfig. FusionFilter keeps one attitude quaternion shared by the 6-axis and 9-axis
 * outputs. enable tracks which outputs are on and restarts the attitude once both are off. run
 * integrates the gyroscope minus the learnt bias, pulls the tilt towards the accelerometer and
 * feeds the stillness detector that drives bias learning. The getters answer only for an output
 * that is on and has had a step since it was switched on.
 */
#include "fusion_filter.h"

#include <errno.h>

#include <algorithm>

namespace stsensors {

namespace {

constexpr float kMinRateHz = 30, kMaxRateHz = 60;
constexpr uint16_t kMaxMode = 3;
// Indexed by mode; makeFusionConfig rejects modes above 3 before using it.
constexpr double kTiltGainByMode[kMaxMode + 1] = {0.5, 1.0, 2.0, 4.0};
// Stillness thresholds, variance per axis: above the noise of the sensors (some 0.02 m/s^2
// and 0.01 rad/s), below what a slow turn adds to the accelerometer within a window.
constexpr StillnessThresholds kDefaultStill{8.3e-4, 1.3e-4, 0.083};
constexpr int kAxes = 3;
constexpr double kDefaultBiasRate = 0.5;
constexpr double kDefaultWindowS = 0.5;
constexpr double kDefaultAccelBand = 2.0;
// Below this the accelerometer says nothing about "up".
constexpr double kMinAccel = 1.0;

// Indices into params->constants, in the order the API header lists them.
enum Constant { kAccelStill, kGyroStill, kMagStill, kTiltGain, kBiasRate, kWindow, kAccelBand };

bool isSwitch(uint8_t v) {
    return v <= 1;
}

} // namespace

int makeFusionConfig(const iNemoEngine_API_Params* params, const iNemoEngine_API_Knobs* knobs,
                     const std::string& defaultBiasFile, FusionConfig* out) {
    if (params == nullptr || knobs == nullptr) return -EINVAL;
    // The range test is written as a negated conjunction so that a NaN rate is also rejected.
    if (!(params->sample_rate_hz >= kMinRateHz && params->sample_rate_hz <= kMaxRateHz) ||
        params->mode > kMaxMode) {
        return -EINVAL;
    }
    if (!isSwitch(knobs->gbias_learning) || !isSwitch(knobs->magnetometer_still) ||
        !isSwitch(knobs->tilt_correction)) {
        return -EINVAL;
    }
    double c[7];
    for (int i = 0; i < 7; ++i) {
        const float v = params->constants[i];
        // The default marker becomes -1. That is a safe sentinel because every accepted explicit
        // value is positive.
        if (v == INEMO_ENGINE_CONSTANT_DEFAULT) {
            c[i] = -1;
        } else if (std::isfinite(v) && v > 0) {
            c[i] = v;
        } else {
            return -EINVAL;
        }
    }
    // A bias share above 1 would carry the bias past the window's mean.
    if (c[kBiasRate] > 1) return -EINVAL;
    auto pick = [&c](Constant i, double fallback) { return c[i] < 0 ? fallback : c[i]; };

    out->nominalDtS = 1.0 / params->sample_rate_hz;
    out->tiltGain = pick(kTiltGain, kTiltGainByMode[params->mode]);
    out->biasRate = pick(kBiasRate, kDefaultBiasRate);
    // The window is counted in samples. For example, 0.5 s at 50 Hz gives lround(25) = 25; the
    // floor is 2 samples.
    out->stillWindow = std::max(2, static_cast<int>(std::lround(pick(kWindow, kDefaultWindowS) *
                                                                params->sample_rate_hz)));
    out->accelBand = pick(kAccelBand, kDefaultAccelBand);
    // The detector sums the variances of the three axes.
    out->still = {kAxes * pick(kAccelStill, kDefaultStill.accelVar),
                  kAxes * pick(kGyroStill, kDefaultStill.gyroVar),
                  kAxes * pick(kMagStill, kDefaultStill.magVar)};
    out->learnBias = knobs->gbias_learning != 0;
    out->magnetometerStill = knobs->magnetometer_still != 0;
    out->tiltCorrection = knobs->tilt_correction != 0;
    // A null file name in the record falls back to defaultBiasFile.
    out->biasFile = params->gbias_file ? params->gbias_file : defaultBiasFile;
    return 0;
}

FusionFilter::FusionFilter(const FusionConfig& config, const Vec3& gyroBias)
    : mConfig(config), mBias(gyroBias), mStillness(config.still, config.stillWindow) {}

void FusionFilter::enable(Output output, bool on) {
    // Toggling an output drops its estimate, so its getter waits for a fresh step.
    if (on != mOn[output]) mHasEstimate[output] = false;
    mOn[output] = on;
    // With both outputs off, the next run takes the attitude afresh from the accelerometer, and
    // the stillness window starts empty.
    if (!mOn[k6X] && !mOn[k9X]) {
        mHasAttitude = false;
        mStillness.reset();
    }
}

void FusionFilter::run(int64_t dtNs, const float in[9]) {
    if (!mOn[k6X] && !mOn[k9X]) return;
    const Vec3 accel = Vec3::fromFloats(in);
    const Vec3 mag = Vec3::fromFloats(in + 3);
    const Vec3 gyro = Vec3::fromFloats(in + 6);
    // A sample with any non-finite value is dropped whole, leaving the attitude, mAccel and the
    // readiness flags unchanged.
    if (!accel.isFinite() || !mag.isFinite() || !gyro.isFinite()) return;
    const double accelNorm = accel.norm();
    // Below 1 m/s^2, up becomes the zero vector. Such a step neither seeds the attitude nor
    // corrects the tilt.
    const bool accelValid = accelNorm >= kMinAccel;
    const Vec3 up = accel * (accelValid ? 1 / accelNorm : 0);

    if (!mHasAttitude) {
        // The first step takes the tilt from the accelerometer; heading starts at zero.
        if (!accelValid) return;
        mAttitude = Quat::between(up, Vec3{0, 0, 1});
        mHasAttitude = true;
    } else {
        if (mConfig.learnBias) learnBias(accel, accelValid, gyro, mag);
        // A dt of zero or less falls back to the nominal 1/rate step.
        const double dt = dtNs > 0 ? dtNs * 1e-9 : mConfig.nominalDtS;
        Vec3 turn = (gyro - mBias) * dt;
        // Tilt correction needs an accelerometer norm within the band around 9.80665. With a band
        // of 2, that accepts norms from about 7.8 to 11.8 m/s^2.
        if (mConfig.tiltCorrection && accelValid &&
            std::fabs(accelNorm - kStandardGravity) <= mConfig.accelBand) {
            const Vec3 estimatedUp = mAttitude.conjugate().rotate(Vec3{0, 0, 1});
            // The pull towards the accelerometer turns by at most the sine of the error, so a
            // long step or a high gain never carries the estimate past it.
            turn = turn + up.cross(estimatedUp) * std::min(mConfig.tiltGain * dt, 1.0);
        }
        // Renormalised each step so that rounding cannot drift the quaternion off unit length.
        mAttitude = (mAttitude * Quat::fromRotationVector(turn)).normalized();
    }
    mAccel = accel;
    // The seeding step also marks every output that is on as ready.
    for (int o = 0; o < 2; ++o)
        mHasEstimate[o] = mOn[o];
}

void FusionFilter::learnBias(const Vec3& accel, bool accelValid, const Vec3& gyro,
                             const Vec3& mag) {
    // A zero magnetic vector is taken as no magnetometer data, so the stillness test then ignores
    // the magnetometer.
    const bool useMag = mConfig.magnetometerStill && !mag.isZero();
    Vec3 mean;
    if (mStillness.add(accelValid ? &accel : nullptr, gyro, useMag ? &mag : nullptr, &mean)) {
        // For example, bias 0.01, window mean 0.02 and rate 0.5 give a new bias of 0.015 rad/s.
        mBias = mBias + (mean - mBias) * mConfig.biasRate;
    }
}

Vec3 FusionFilter::gravityVector() const {
    // Rotates the world vector (0, 0, g) back into device axes with the conjugate of the
    // device-to-world attitude.
    return mAttitude.conjugate().rotate(Vec3{0, 0, kStandardGravity});
}

bool FusionFilter::gravity(Vec3* out) const {
    if (!ready(k9X)) return false;
    *out = gravityVector();
    return true;
}

bool FusionFilter::linearAcceleration(Vec3* out) const {
    if (!ready(k9X)) return false;
    *out = mAccel - gravityVector();
    return true;
}

bool FusionFilter::quaternion(Quat* out) const {
    if (!ready(k6X)) return false;
    // q and -q are the same rotation. The sign is flipped so that w >= 0, as the header promises.
    const double sign = mAttitude.w < 0 ? -1 : 1;
    *out = {mAttitude.w * sign, mAttitude.x * sign, mAttitude.y * sign, mAttitude.z * sign};
    return true;
}

} // namespace stsensors
