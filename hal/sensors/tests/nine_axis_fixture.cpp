#include "nine_axis_fixture.h"

namespace sensorstest {

NineAxisModule::NineAxisModule()
    : ModuleFixture("LSM9DS1.vega",
                    {
                            {kAcc,
                             "lsm9ds1_acc",
                             {"device/accelerometer/enable_device",
                              "device/accelerometer/pollrate_ms", "device/accelerometer/range"}},
                            {kGyr,
                             "lsm9ds1_gyr",
                             {"device/gyroscope/enable_device", "device/gyroscope/pollrate_ms",
                              "device/gyroscope/range"}},
                            {kMag,
                             "lsm9ds1_mag",
                             {"device/enable_device", "device/pollrate_ms", "device/range"}},
                    }) {}

void NineAxisModule::buildTree() {
    ModuleFixture::buildTree();
    for (int device : {kAcc, kGyr, kMag}) {
        for (int axis : {ABS_X, ABS_Y, ABS_Z})
            input(device).setAbs(axis, 0);
    }
}

} // namespace sensorstest
