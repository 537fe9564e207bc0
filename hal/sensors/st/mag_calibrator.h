// Magnetometer calibration: the soft-iron matrix is applied to every sample, and a sphere is
// fitted by least squares to a small set of well-spread samples; its centre is the hard-iron
// offset, the fit's residual and spread give the accuracy.
#pragma once

#include <cstdint>

#include "vec3.h"

namespace stsensors {

struct Matrix3 {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    Vec3 apply(const Vec3& v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    double determinant() const {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
};

constexpr int kMagMaxPoints = 13;

// Everything the calibration keeps between runs.
struct MagState {
    Vec3 bias;          // uT
    double radius = 0;  // of the fitted sphere, uT; 0 before the first fit
    int accuracy = 0;   // 0 to 3
    int pointCount = 0; // samples held, oldest first
    Vec3 points[kMagMaxPoints];
};

struct MagResult {
    Vec3 bias;
    Vec3 calibrated;
    int accuracy;
};

// Centre and radius of the sphere through `points` by linear least squares, with the RMS of
// the distances' deviations from the radius. False when the points do not fix a sphere.
bool fitSphere(const Vec3* points, int count, Vec3* centre, double* radius, double* rms);

class MagCalibrator {
  public:
    void setSoftIron(const Matrix3& matrix) { mSoftIron = matrix; }
    void setState(const MagState& state) { mState = state; }
    const MagState& state() const { return mState; }

    // One sample in uT. Non-finite samples are passed through without touching the state.
    MagResult run(const Vec3& field);

  private:
    bool takePoint(const Vec3& p);
    void refit();

    Matrix3 mSoftIron;
    MagState mState;
};

} // namespace stsensors
