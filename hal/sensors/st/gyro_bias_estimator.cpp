#include "gyro_bias_estimator.h"

#include <algorithm>

#include "bias_file.h"

namespace stsensors {

namespace {

// Resting on a table, the accelerometer's noise stays far below this (about 0.05 m/s^2
// standard deviation), the gyroscope's below 0.02 rad/s.
constexpr StillnessThresholds kThresholds{2.5e-3, 4e-4, 0};
constexpr unsigned kDefaultFrequencyHz = 100;
constexpr int kMinWindow = 5;
// Share of a still window's mean rate taken into the bias.
constexpr double kLearningRate = 0.5;

int windowFor(unsigned hz) {
    return std::max(kMinWindow, static_cast<int>(hz / 2));
}

} // namespace

GyroBiasEstimator::GyroBiasEstimator(std::string biasFile)
    : mBiasFile(std::move(biasFile)), mStillness(kThresholds, windowFor(kDefaultFrequencyHz)) {}

void GyroBiasEstimator::initialize() {
    if (mOn) return;
    mBias = loadBiasFile(mBiasFile, kDegPerSec);
    mStillness.reset();
}

int GyroBiasEstimator::enable(bool on) {
    if (on == mOn) return 0;
    mOn = on;
    mStillness.reset();
    return on ? 0 : saveBiasFile(mBiasFile, mBias, kDegPerSec);
}

void GyroBiasEstimator::setFrequency(unsigned hz) {
    if (hz != 0) mStillness.setWindow(windowFor(hz));
}

void GyroBiasEstimator::setAccel(const Vec3& accel) {
    mAccel = accel.isFinite() ? accel : Vec3{};
}

void GyroBiasEstimator::run(const Vec3& gyro) {
    if (!mOn || !gyro.isFinite()) return;
    Vec3 mean;
    if (mStillness.add(mAccel.isZero() ? nullptr : &mAccel, gyro, nullptr, &mean)) {
        mBias = mBias + (mean - mBias) * kLearningRate;
    }
}

bool GyroBiasEstimator::bias(Vec3* out) const {
    if (!mOn) return false;
    *out = mBias;
    return true;
}

} // namespace stsensors
