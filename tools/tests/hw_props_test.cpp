/*
 * Checks the hardware names by writing factory data files into a fake device root and reading back
 * the published properties. It also checks the HW_NOT_INIT name through hwTypeName, cutting of the
 * product number, and a run of the real program on an empty root.
 */
#include <string>

#include <gtest/gtest.h>

#include "cvtest/child.h"
#include "cvtest/device_root.h"
#include "cvtest/symbols.h"
#include "hw_props.h"

namespace {

// Each case appends its key to this prefix to name the factory data file behind one reader.
constexpr char kFactory[] = "/sys/devices/platform/factory_data/factory_data_";

struct TypeCase {
    const char* key; // factory data file
    int code;
    const char* property;
    const char* name;
};

// Each case rewrites only its own file and republishes everything; files from earlier cases stay,
// but only the case's own property is checked.
TEST(HwProps, EveryCodeGetsItsName) {
    const TypeCase cases[] = {
            {"wifi_type", 1, "cv.hw.wifi", "WIFI_WL127X"},
            {"wifi_type", 2, "cv.hw.wifi", "WIFI_WL128X"},
            {"wifi_type", 3, "cv.hw.wifi", "WIFI_WL18XX_OLD"},
            {"wifi_type", 4, "cv.hw.wifi", "WIFI_WL18XX_SISO"},
            {"wifi_type", 5, "cv.hw.wifi", "WIFI_WL18XX_MIMO"},
            {"wifi_type", 6, "cv.hw.wifi", "WIFI_WL18XX_MIMO_LYRA"},
            {"wifi_type", 7, "cv.hw.wifi", "WIFI_UNKNOWN"},
            {"wifi_type", 9, "cv.hw.wifi", "WIFI_WL18XX_MIMO_RIGEL"},
            {"gps_type", 3, "cv.hw.gps", "GPS_UBLOX"},
            {"gps_type", 1, "cv.hw.gps", "GPS_UNKNOWN"},
            {"gsm_type", 1, "cv.hw.gsm", "GSM_PH8"},
            {"gsm_type", 2, "cv.hw.gsm", "GSM_UNKNOWN"},
            {"reader_type", 4, "cv.hw.reader", "READER_SE4500"},
            {"reader_type", 6, "cv.hw.reader", "READER_QUARZO"},
            {"reader_type", 7, "cv.hw.reader", "READER_QUARZO2"},
            {"reader_type", 8, "cv.hw.reader", "READER_FERROX"},
            {"reader_type", 9, "cv.hw.reader", "READER_QUARZO_RED"},
            {"reader_type", 10, "cv.hw.reader", "READER_QUARZO2_RED"},
            {"reader_type", 18, "cv.hw.reader", "READER_QUARZO2_CV"},
            {"reader_type", 15, "cv.hw.reader", "READER_UNKNOWN"},
            {"reader_type", 240, "cv.hw.reader", "READER_UNKNOWN"},
            {"device_id", 13, "cv.hw.modelID", "DEVICEID_VEGA"},
            {"device_id", 14, "cv.hw.modelID", "DEVICEID_LYRA"},
            {"device_id", 15, "cv.hw.modelID", "DEVICEID_RIGEL"},
            {"device_id", 16, "cv.hw.modelID", "DEVICEID_UNKNOWN"},
    };
    cvtest::DeviceRoot root;
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.code));
        // The code is written as decimal text ending in a newline, for example "240\n".
        root.write(std::string(kFactory) + c.key, std::to_string(c.code) + "\n");
        tools::publishHardwareProperties();
        // Unknown codes such as wifi 7, gps 1 or reader 15 and 240 must publish the row's fallback
        // name.
        EXPECT_EQ(c.name, root.property(c.property));
    }
}

// The device library answers 0 for an unset (negative) code, so -1 is met only here.
TEST(HwProps, NotInitialisedHasANameOfItsOwn) {
    // hwTypeName is used directly because -1 never comes through the factory files.
    for (const char* property :
         {"cv.hw.wifi", "cv.hw.gps", "cv.hw.gsm", "cv.hw.reader", "cv.hw.modelID"}) {
        SCOPED_TRACE(property);
        ASSERT_NE(nullptr, tools::hwTypeName(property, -1));
        EXPECT_STREQ("HW_NOT_INIT", tools::hwTypeName(property, -1));
    }
    // Codes outside each table, including 0 and -2, fall back to the row's unknown name.
    const struct {
        const char* property;
        int code;
        const char* name;
    } others[] = {
            {"cv.hw.wifi", -2, "WIFI_UNKNOWN"},       {"cv.hw.gps", 0, "GPS_UNKNOWN"},
            {"cv.hw.gsm", -2, "GSM_UNKNOWN"},         {"cv.hw.reader", 240, "READER_UNKNOWN"},
            {"cv.hw.modelID", 0, "DEVICEID_UNKNOWN"},
    };
    for (const auto& c : others)
        EXPECT_STREQ(c.name, tools::hwTypeName(c.property, c.code)) << c.property;
    // cv.hw.productno has no name table, so the lookup answers nullptr.
    EXPECT_EQ(nullptr, tools::hwTypeName("cv.hw.productno", -1));
}

// A 40-character number is written, and only its first 32 characters are published.
TEST(HwProps, ProductNumberIsCutTo32Characters) {
    cvtest::DeviceRoot root;
    const std::string number = "0123456789ABCDEFGHIJ0123456789abcdefghij";
    root.write(std::string(kFactory) + "product_number", number);
    tools::publishHardwareProperties();
    EXPECT_EQ(number.substr(0, 32), root.property("cv.hw.productno"));
}

// Runs the staged cvhwprops binary as a child, with CV_DEVICE_ROOT pointing at an empty root. It
// must exit with 0, print nothing and publish each fallback name.
TEST(HwProps, EmptyUnitPublishesUnknownNamesSilently) {
    cvtest::DeviceRoot root;
    const cvtest::ChildResult result = cvtest::runChild(
            {cvtest::stagedPath("system/bin/cvhwprops")}, {{"CV_DEVICE_ROOT", root.dir()}});
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.out);
    for (const cvtest::LogLine& line : result.log())
        EXPECT_EQ("libdevicetamarind", line.tag) << line; // the device library's fallbacks only
    // The property file's existence shows productno was set to "" and not left unset.
    EXPECT_TRUE(root.exists("/data/property/cv.hw.productno"));
    EXPECT_EQ("", root.property("cv.hw.productno"));
    EXPECT_EQ("WIFI_UNKNOWN", root.property("cv.hw.wifi"));
    EXPECT_EQ("GPS_UNKNOWN", root.property("cv.hw.gps"));
    EXPECT_EQ("GSM_UNKNOWN", root.property("cv.hw.gsm"));
    EXPECT_EQ("READER_UNKNOWN", root.property("cv.hw.reader"));
    EXPECT_EQ("DEVICEID_UNKNOWN", root.property("cv.hw.modelID"));
}

} // namespace
