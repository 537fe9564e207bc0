#include "sensors_fixture.h"

namespace sensorstest {

SensorsModule::SensorsModule()
    : ModuleFixture(
              "LSM6DS3.vega",
              {
                      {kAccel,
                       "ST LSM6DS3 Accelerometer Sensor",
                       {"accel/enable", "accel/polling_rate", "accel/scale"}},
                      {kGyro,
                       "ST LSM6DS3 Gyroscope Sensor",
                       {"gyro/enable", "gyro/polling_rate", "gyro/scale"}},
                      {kStepCounter,
                       "ST LSM6DS3 Step Counter Sensor",
                       {"step_c/enable", "step_c/max_delivery_rate"}},
                      {kStepDetector, "ST LSM6DS3 Step Detector Sensor", {"step_d/enable"}},
                      {kSignMotion, "ST LSM6DS3 Significant Motion Sensor", {"sign_m/enable"}},
                      {kLight, "lightsensor", {}},
                      {kProximity, "proximity", {}},
              }) {}

void SensorsModule::buildTree() {
    ModuleFixture::buildTree();
    input(kProximity).setAbs(ABS_DISTANCE, 30);
    for (const char* attribute : {"statelight", "state"})
        addFifo(std::string(kChipDir) + attribute);
}

} // namespace sensorstest
