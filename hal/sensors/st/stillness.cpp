/*
 * Implements the windowed stillness test. Each sample is folded into per-channel running sums, and
 * when the gyroscope count reaches the window, the window is judged and all sums are cleared.
 * Consecutive windows therefore never share samples.
 */
#include "stillness.h"

#include <algorithm>

#include "bias_file.h"

namespace stsensors {

void StillnessDetector::Channel::add(const Vec3& v) {
    sum = sum + v;
    sumSq = sumSq + Vec3{v.x * v.x, v.y * v.y, v.z * v.z};
    ++count;
}

// The variance is E[x²] − E[x]², summed over the axes. For example, x samples of 0.1 and 0.3 give
// a mean of 0.2, a mean square of 0.05 and a variance of 0.01.
bool StillnessDetector::Channel::steady(double threshold) const {
    if (count < 2) return true;
    const Vec3 m = mean();
    const Vec3 meanSq = sumSq * (1.0 / count);
    const double var = (meanSq.x - m.x * m.x) + (meanSq.y - m.y * m.y) + (meanSq.z - m.z * m.z);
    return var < threshold;
}

StillnessDetector::StillnessDetector(const StillnessThresholds& thresholds, int windowSamples)
    : mThresholds(thresholds), mWindow(std::max(2, windowSamples)) {}

void StillnessDetector::setWindow(int samples) {
    mWindow = std::max(2, samples);
    reset();
}

void StillnessDetector::reset() {
    mSamples = 0;
    mAccel = mGyro = mMag = Channel{};
}

// The window length counts gyroscope samples only. The accelerometer and magnetometer channels may
// hold fewer samples, or none.
bool StillnessDetector::add(const Vec3* accel, const Vec3& gyro, const Vec3* mag, Vec3* gyroMean) {
    if (accel) mAccel.add(*accel);
    if (mag) mMag.add(*mag);
    mGyro.add(gyro);
    if (++mSamples < mWindow) return false;

    const Vec3 mean = mGyro.mean();
    const bool still = mGyro.steady(mThresholds.gyroVar) && mAccel.steady(mThresholds.accelVar) &&
                       mMag.steady(mThresholds.magVar) && mean.maxAbs() <= kMaxPlausibleBiasRadS;
    // The sums are cleared whether or not the window was still. `gyroMean` is written only for a
    // still window.
    reset();
    if (still) *gyroMean = mean;
    return still;
}

} // namespace stsensors
