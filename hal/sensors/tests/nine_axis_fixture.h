// The nine-axis sensors module: the accelerometer, gyroscope and magnetometer input devices
// (every axis answering its state query) and FIFOs for their control attributes.
#pragma once

#include <string>

#include "module_fixture.h"

namespace sensorstest {

// Input devices by driver, and their event node numbers.
enum NineAxisDevice { kAcc, kGyr, kMag };

constexpr char kStateDir[] = "/data/STSensorHAL";
constexpr char kMagState[] = "/data/STSensorHAL/STMagCalibration.dat";
constexpr char kGyroBias[] = "/data/STSensorHAL/iNemoEngine_gbias.dat";

class NineAxisModule : public ModuleFixture {
  protected:
    NineAxisModule();
};

// The stamp of a record time of `sec` s and `usec` us, in ns.
constexpr int64_t recordNs(int64_t sec, int64_t usec) {
    return sec * 1000000000 + usec * 1000;
}

} // namespace sensorstest
