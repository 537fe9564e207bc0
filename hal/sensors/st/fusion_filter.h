// Attitude filter of the fusion library: a complementary (Mahony-style) filter that integrates
// the bias-corrected gyroscope and pulls the estimated "up" towards the accelerometer. The
// 6-axis (game rotation) and 9-axis (gravity, linear acceleration) outputs share it.
#pragma once

#include <cstdint>
#include <string>

#include "iNemoEngine_API.h"
#include "stillness.h"
#include "vec3.h"

namespace stsensors {

constexpr double kStandardGravity = 9.80665;

struct FusionConfig {
    double nominalDtS; // step length when a step's dt is not positive
    double tiltGain;   // 1/s
    double biasRate;   // share of a still window's mean rate taken into the bias
    int stillWindow;   // samples
    double accelBand;  // m/s^2 around 1 g within which the accelerometer is trusted
    StillnessThresholds still;
    bool learnBias;
    bool magnetometerStill;
    bool tiltCorrection;
    std::string biasFile;
};

// Checks the caller's records and derives the configuration; -EINVAL when a value is out of
// range. `defaultBiasFile` serves when the record names none.
int makeFusionConfig(const iNemoEngine_API_Params* params, const iNemoEngine_API_Knobs* knobs,
                     const std::string& defaultBiasFile, FusionConfig* out);

class FusionFilter {
  public:
    enum Output { k6X = 0, k9X = 1 };

    FusionFilter(const FusionConfig& config, const Vec3& gyroBias);

    // With both outputs off the filter rests and starts afresh from the accelerometer.
    void enable(Output output, bool on);
    // in: accelerometer (m/s^2), magnetic vector, gyroscope (rad/s).
    void run(int64_t dtNs, const float in[9]);

    // False while the output is off or has no estimate since it was switched on.
    bool gravity(Vec3* out) const;
    bool linearAcceleration(Vec3* out) const;
    bool quaternion(Quat* out) const; // device to world, w >= 0

    const Vec3& gyroBias() const { return mBias; }

  private:
    bool ready(Output output) const { return mOn[output] && mHasEstimate[output]; }
    Vec3 gravityVector() const;
    void learnBias(const Vec3& accel, bool accelValid, const Vec3& gyro, const Vec3& mag);

    const FusionConfig mConfig; // set in ctor, never changes
    bool mOn[2] = {false, false};
    bool mHasEstimate[2] = {false, false};
    bool mHasAttitude = false;
    Quat mAttitude;
    Vec3 mAccel; // of the last step
    Vec3 mBias;
    StillnessDetector mStillness;
};

} // namespace stsensors
