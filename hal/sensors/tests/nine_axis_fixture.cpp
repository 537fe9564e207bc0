/*
 * Defines the nine-axis build: its test name, loader hardware value, three input devices with
 * their control attributes, a zero state for every axis and no further FIFOs.
 */
#include "nine_axis_fixture.h"

namespace sensorstest {

const ModuleBuild kNineAxisBuild = {
        "NineAxis",
        "LSM9DS1.vega",
        {
                {kAcc,
                 "lsm9ds1_acc",
                 {"device/accelerometer/enable_device", "device/accelerometer/pollrate_ms",
                  "device/accelerometer/range"}},
                {kGyr,
                 "lsm9ds1_gyr",
                 {"device/gyroscope/enable_device", "device/gyroscope/pollrate_ms",
                  "device/gyroscope/range"}},
                {kMag,
                 "lsm9ds1_mag",
                 {"device/enable_device", "device/pollrate_ms", "device/range"}},
        },
        {
                {kAcc, ABS_X, 0},
                {kAcc, ABS_Y, 0},
                {kAcc, ABS_Z, 0},
                {kGyr, ABS_X, 0},
                {kGyr, ABS_Y, 0},
                {kGyr, ABS_Z, 0},
                {kMag, ABS_X, 0},
                {kMag, ABS_Y, 0},
                {kMag, ABS_Z, 0},
        },
        {},
};

// The fixture keeps a reference to this global build record.
NineAxisModule::NineAxisModule() : ModuleFixture(kNineAxisBuild) {}

} // namespace sensorstest
