// Each staged library exports its interface and nothing else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cvtest/symbols.h>

namespace {

// One shared object in the staged tree and the only symbols it may export.
struct Library {
    const char* file;
    std::vector<std::string> exports;
};

// The two bias builds share most names; only the reference build has
// iNemoEngine_API_set_accel_data, since the nine-axis Run takes the accelerometer sample directly.
const Library kLibraries[] = {
        {"system/lib/libiNemoEngine.so",
         {"iNemoEngine_API_Initialization", "iNemoEngine_API_enable_6X",
          "iNemoEngine_API_enable_9X", "iNemoEngine_API_Run", "iNemoEngine_API_Get_Gravity",
          "iNemoEngine_API_Get_Linear_Acceleration", "iNemoEngine_API_Get_6X_Quaternion"}},
        {"system/lib/libiNemoEngine_gbias.so",
         {"iNemoEngine_API_gbias_Initialization", "iNemoEngine_API_gbias_enable",
          "iNemoEngine_API_gbias_set_frequency", "iNemoEngine_API_set_accel_data",
          "iNemoEngine_API_gbias_Run", "iNemoEngine_API_Get_gbias"}},
        {"system/lib/libiNemoEngine_gbias_9X.so",
         {"iNemoEngine_API_gbias_Initialization", "iNemoEngine_API_gbias_enable",
          "iNemoEngine_API_gbias_set_frequency", "iNemoEngine_API_gbias_Run",
          "iNemoEngine_API_Get_gbias"}},
        {"system/lib/libSTMagCalibration.so",
         {"ST_MagCalibration_API_Init", "ST_MagCalibration_API_DeInit",
          "ST_MagCalibration_API_Run"}},
};

TEST(StSensorLibraries, ExportExactlyTheirInterface) {
    for (const Library& lib : kLibraries) {
        // Every expected name maps to 'T', the nm-style type letter of a defined code symbol, so
        // ContainerEq fails on any extra or missing export or on a different type.
        std::map<std::string, char> expected;
        for (const std::string& name : lib.exports)
            expected[name] = 'T';
        EXPECT_THAT(cvtest::exportedSymbols(cvtest::stagedPath(lib.file)),
                    ::testing::ContainerEq(expected))
                << lib.file;
    }
}

} // namespace
