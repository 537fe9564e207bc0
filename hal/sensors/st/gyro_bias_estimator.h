// Gyroscope bias estimator: while the estimator is on, every still window of gyroscope
// samples pulls the bias towards the window's mean rate. The bias is kept in a 12-byte file
// in degrees per second.
#pragma once

#include <string>

#include "stillness.h"
#include "vec3.h"

namespace stsensors {

class GyroBiasEstimator {
  public:
    explicit GyroBiasEstimator(std::string biasFile);

    // Loads the saved bias (zeros without a usable file) unless the estimator is on.
    void initialize();
    // Switching off from on saves the bias: 0 or a negative errno.
    int enable(bool on);
    // Gyroscope sample rate; the stillness window is half a second of samples. 0 is ignored.
    void setFrequency(unsigned hz);
    // Latest accelerometer sample (m/s^2); zeros mean no accelerometer data.
    void setAccel(const Vec3& accel);
    // One gyroscope sample (rad/s); ignored while off.
    void run(const Vec3& gyro);
    // False while off.
    bool bias(Vec3* out) const;

  private:
    const std::string mBiasFile; // set in ctor, never changes
    bool mOn = false;
    Vec3 mBias;
    Vec3 mAccel;
    StillnessDetector mStillness;
};

} // namespace stsensors
