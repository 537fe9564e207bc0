// Stillness detection over consecutive windows of samples: a window is still when the
// variance of every channel that had data stays under its threshold and the mean rotation
// rate is small enough to be an offset. The mean rate of a still window is the bias evidence.
#pragma once

#include "vec3.h"

namespace stsensors {

struct StillnessThresholds {
    double accelVar; // (m/s^2)^2, sum over the axes
    double gyroVar;  // (rad/s)^2
    double magVar;   // (input unit)^2
};

class StillnessDetector {
  public:
    StillnessDetector(const StillnessThresholds& thresholds, int windowSamples);

    // Starts a new window of `samples` (at least 2).
    void setWindow(int samples);
    void reset();

    // Adds one sample; a null `accel` or `mag` means no data from that sensor. True when the
    // sample completes a still window, with its mean rate in `gyroMean`.
    bool add(const Vec3* accel, const Vec3& gyro, const Vec3* mag, Vec3* gyroMean);

  private:
    struct Channel {
        Vec3 sum, sumSq;
        int count = 0;
        void add(const Vec3& v);
        Vec3 mean() const { return sum * (1.0 / count); }
        // Sum of the per-axis variances; a channel with fewer than two samples passes.
        bool steady(double threshold) const;
    };

    StillnessThresholds mThresholds; // set in ctor, never changes
    int mWindow;
    int mSamples = 0;
    Channel mAccel, mGyro, mMag;
};

} // namespace stsensors
