// Small vector and quaternion helpers for the sensor libraries (double precision inside,
// single-precision floats at the API).
#pragma once

#include <cmath>

namespace stsensors {

struct Vec3 {
    double x = 0, y = 0, z = 0;

    static Vec3 fromFloats(const float* v) { return {v[0], v[1], v[2]}; }
    void toFloats(float* out) const {
        out[0] = static_cast<float>(x);
        out[1] = static_cast<float>(y);
        out[2] = static_cast<float>(z);
    }

    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 cross(const Vec3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    double norm() const { return std::sqrt(dot(*this)); }
    double maxAbs() const { return std::fmax(std::fabs(x), std::fmax(std::fabs(y), std::fabs(z))); }
    bool isZero() const { return x == 0 && y == 0 && z == 0; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

// Rotation quaternion w + xi + yj + zk.
struct Quat {
    double w = 1, x = 0, y = 0, z = 0;

    Quat operator*(const Quat& o) const {
        return {w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
                w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w};
    }
    Quat conjugate() const { return {w, -x, -y, -z}; }
    Quat normalized() const {
        const double n = std::sqrt(w * w + x * x + y * y + z * z);
        return {w / n, x / n, y / n, z / n};
    }
    // This rotation applied to v.
    Vec3 rotate(const Vec3& v) const {
        const Quat r = *this * Quat{0, v.x, v.y, v.z} * conjugate();
        return {r.x, r.y, r.z};
    }
    // Rotation by |r| radians about r.
    static Quat fromRotationVector(const Vec3& r) {
        const double angle = r.norm();
        if (angle < 1e-12) return Quat{1, r.x / 2, r.y / 2, r.z / 2}.normalized();
        const double s = std::sin(angle / 2) / angle;
        return {std::cos(angle / 2), r.x * s, r.y * s, r.z * s};
    }
    // Shortest rotation that turns unit vector `from` into unit vector `to`.
    static Quat between(const Vec3& from, const Vec3& to) {
        const double c = from.dot(to);
        if (c < -1 + 1e-12) {
            // Opposite: half a turn about any axis perpendicular to `from`.
            Vec3 axis = from.cross(Vec3{1, 0, 0});
            if (axis.norm() < 1e-6) axis = from.cross(Vec3{0, 1, 0});
            axis = axis * (1 / axis.norm());
            return {0, axis.x, axis.y, axis.z};
        }
        const Vec3 a = from.cross(to);
        return Quat{1 + c, a.x, a.y, a.z}.normalized();
    }
};

} // namespace stsensors
