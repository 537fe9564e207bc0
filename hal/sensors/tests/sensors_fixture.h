// The reference sensors module: input devices for every driver, and FIFOs for every control
// attribute and for the light and proximity chip's switches.
#pragma once

#include <string>

#include "module_fixture.h"

namespace sensorstest {

constexpr char kChipDir[] = "/sys/bus/i2c/drivers/max44000/2-004a/";

// Input devices by driver, and their event node numbers.
enum Device { kAccel, kGyro, kStepCounter, kStepDetector, kSignMotion, kLight, kProximity };

class SensorsModule : public ModuleFixture {
  protected:
    SensorsModule();
    std::string takeChip(const std::string& attribute) {
        return takePath(std::string(kChipDir) + attribute);
    }
};

} // namespace sensorstest
