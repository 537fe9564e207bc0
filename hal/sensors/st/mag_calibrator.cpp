#include "mag_calibrator.h"

#include <algorithm>
#include <utility>

namespace stsensors {

namespace {

// A new sample joins the fit only this far from every other sample held.
constexpr double kMinSpacingUt = 8.0;
constexpr int kMinFitPoints = 9;
// Fields outside this range are not the earth's field.
constexpr double kMinRadiusUt = 5.0, kMaxRadiusUt = 500.0;

struct AccuracyLevel {
    int accuracy;
    double maxRelativeRms; // RMS deviation from the radius, relative to it
    double minSpread;      // spread of the samples in their narrowest direction, relative to
                           // the radius (0.58 for a whole sphere)
};
constexpr AccuracyLevel kLevels[] = {{3, 0.03, 0.18}, {2, 0.05, 0.12}, {1, 0.1, 0.08}};

// Solves the 4x4 system a x = b in place by Gaussian elimination with partial pivoting.
bool solve4(double a[4][4], double b[4], double x[4]) {
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        }
        if (std::fabs(a[pivot][col]) < 1e-9) return false;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (int r = col + 1; r < 4; ++r) {
            const double f = a[r][col] / a[col][col];
            for (int c = col; c < 4; ++c)
                a[r][c] -= f * a[col][c];
            b[r] -= f * b[col];
        }
    }
    for (int r = 3; r >= 0; --r) {
        double s = b[r];
        for (int c = r + 1; c < 4; ++c)
            s -= a[r][c] * x[c];
        x[r] = s / a[r][r];
    }
    return true;
}

// Smallest eigenvalue of the symmetric 3x3 matrix `a` (closed form).
double smallestEigenvalue(const double a[3][3]) {
    const double offDiagonal = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    const double q = (a[0][0] + a[1][1] + a[2][2]) / 3;
    const double p2 = (a[0][0] - q) * (a[0][0] - q) + (a[1][1] - q) * (a[1][1] - q) +
                      (a[2][2] - q) * (a[2][2] - q) + 2 * offDiagonal;
    const double p = std::sqrt(p2 / 6);
    if (p < 1e-12) return q;
    double b[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            b[r][c] = (a[r][c] - (r == c ? q : 0)) / p;
    }
    const double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                       b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                       b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
    const double phi = std::acos(std::clamp(det / 2, -1.0, 1.0)) / 3;
    return q + 2 * p * std::cos(phi + 2 * M_PI / 3);
}

// Standard deviation of the samples along their narrowest direction, relative to `radius`:
// small when they lie on a flat arc, whatever their extent along the axes.
double narrowestSpread(const Vec3* points, int count, double radius) {
    Vec3 mean;
    for (int i = 0; i < count; ++i)
        mean = mean + points[i];
    mean = mean * (1.0 / count);
    double cov[3][3] = {};
    for (int i = 0; i < count; ++i) {
        const Vec3 d = points[i] - mean;
        const double v[3] = {d.x, d.y, d.z};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                cov[r][c] += v[r] * v[c] / count;
        }
    }
    return std::sqrt(std::max(0.0, smallestEigenvalue(cov))) / radius;
}

} // namespace

bool fitSphere(const Vec3* points, int count, Vec3* centre, double* radius, double* rms) {
    if (count < 4) return false;
    // Around the mean for a well-conditioned system: |q|^2 = 2 q.c' + k, q = p - mean.
    Vec3 mean;
    for (int i = 0; i < count; ++i)
        mean = mean + points[i];
    mean = mean * (1.0 / count);
    double a[4][4] = {}, b[4] = {};
    for (int i = 0; i < count; ++i) {
        const Vec3 q = points[i] - mean;
        const double row[4] = {2 * q.x, 2 * q.y, 2 * q.z, 1};
        const double rhs = q.dot(q);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                a[r][c] += row[r] * row[c];
            b[r] += row[r] * rhs;
        }
    }
    double x[4];
    if (!solve4(a, b, x)) return false;
    const Vec3 c{x[0], x[1], x[2]};
    const double r2 = x[3] + c.dot(c);
    if (!(r2 > 0) || !c.isFinite()) return false;
    *centre = c + mean;
    *radius = std::sqrt(r2);
    double sumSq = 0;
    for (int i = 0; i < count; ++i) {
        const double d = (points[i] - *centre).norm() - *radius;
        sumSq += d * d;
    }
    *rms = std::sqrt(sumSq / count);
    return true;
}

MagResult MagCalibrator::run(const Vec3& field) {
    const Vec3 corrected = mSoftIron.apply(field);
    if (corrected.isFinite() && takePoint(corrected)) refit();
    return {mState.bias, corrected - mState.bias, mState.accuracy};
}

bool MagCalibrator::takePoint(const Vec3& p) {
    // The held sample nearest to the new one gives way when the set is full, so the samples
    // keep covering every direction they reached and hand motion on a short arc only renews
    // the samples of that arc.
    int nearest = -1;
    double nearestDistance = 0, secondDistance = kMinSpacingUt;
    for (int i = 0; i < mState.pointCount; ++i) {
        const double d = (mState.points[i] - p).norm();
        if (nearest < 0 || d < nearestDistance) {
            if (nearest >= 0) secondDistance = std::min(secondDistance, nearestDistance);
            nearest = i;
            nearestDistance = d;
        } else {
            secondDistance = std::min(secondDistance, d);
        }
    }
    if (mState.pointCount < kMagMaxPoints) {
        if (nearest >= 0 && nearestDistance < kMinSpacingUt) return false;
        mState.points[mState.pointCount++] = p;
        return true;
    }
    if (secondDistance < kMinSpacingUt) return false;
    mState.points[nearest] = p;
    return true;
}

void MagCalibrator::refit() {
    if (mState.pointCount < kMinFitPoints) return;
    Vec3 centre;
    double radius = 0, rms = 0;
    if (fitSphere(mState.points, mState.pointCount, &centre, &radius, &rms) &&
        radius >= kMinRadiusUt && radius <= kMaxRadiusUt) {
        const double spread = narrowestSpread(mState.points, mState.pointCount, radius);
        for (const AccuracyLevel& level : kLevels) {
            if (rms <= level.maxRelativeRms * radius && spread >= level.minSpread) {
                mState.bias = centre;
                mState.radius = radius;
                mState.accuracy = level.accuracy;
                return;
            }
        }
    }
    // The samples no longer agree on a sphere (or do not fix one): keep the offset but do not
    // vouch for it.
    mState.accuracy = std::min(mState.accuracy, 1);
}

} // namespace stsensors
