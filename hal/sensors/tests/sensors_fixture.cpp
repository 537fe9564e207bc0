/*
 * Defines the reference build's table, listing each driver's input device name and control
 * attributes, the initial proximity state and the chip's switch files, and binds SensorsModule to
 * it.
 */
#include "sensors_fixture.h"

namespace sensorstest {

// Light and proximity have no control attributes; the proximity device starts at raw distance 30;
// the last two paths are the chip's light and proximity switches.
const ModuleBuild kReferenceBuild = {
        "Reference",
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
        },
        {{kProximity, ABS_DISTANCE, 30}},
        {std::string(kChipDir) + "statelight", std::string(kChipDir) + "state"},
};

SensorsModule::SensorsModule() : ModuleFixture(kReferenceBuild) {}

} // namespace sensorstest
