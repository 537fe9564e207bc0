// Board-to-Android axes and scaling of the motion sensor's raw values.
#pragma once

// X' = Y, Y' = -X, Z' = Z, as a full matrix product.
constexpr float kAxisRemap[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};

constexpr float kAccelScale = 9.80665e-06f;  // micro-g to m/s^2
constexpr float kGyroScale = 1.7453292e-08f; // micro-degrees per second to rad/s

inline void remapAxes(const float in[3], float out[3]) {
    for (int row = 0; row < 3; ++row) {
        out[row] = kAxisRemap[row][0] * in[0] + kAxisRemap[row][1] * in[1] +
                   kAxisRemap[row][2] * in[2];
    }
}
