#include <string>

#include <gtest/gtest.h>

#include "cutils/properties.h"
#include "cvtest/device_root.h"

TEST(Properties, UnsetGivesTheDefaultAndItsLength) {
    char value[PROPERTY_VALUE_MAX] = "junk";
    EXPECT_EQ(3, property_get("cv.framestore", value, "abc"));
    EXPECT_STREQ("abc", value);
    EXPECT_EQ(0, property_get("cv.framestore", value, nullptr));
    EXPECT_STREQ("", value);
}

TEST(Properties, SetThenGetRoundTripsThroughTheStore) {
    cvtest::DeviceRoot root;
    ASSERT_EQ(0, property_set("ril.rha.status", "1"));
    EXPECT_EQ("1", root.property("ril.rha.status"));
    char value[PROPERTY_VALUE_MAX];
    EXPECT_EQ(1, property_get("ril.rha.status", value, "0"));
    EXPECT_STREQ("1", value);

    root.setProperty("ro.hardware", "vega");
    EXPECT_EQ(4, property_get("ro.hardware", value, ""));
    EXPECT_STREQ("vega", value);
}

TEST(Properties, AndroidLimitsHold) {
    const std::string key31(31, 'k'), key32(32, 'k');
    const std::string value91(91, 'v'), value92(92, 'v');
    EXPECT_EQ(0, property_set(key31.c_str(), value91.c_str()));
    EXPECT_EQ(-1, property_set(key32.c_str(), "1"));
    EXPECT_EQ(-1, property_set("cv.x", value92.c_str()));

    char value[PROPERTY_VALUE_MAX];
    EXPECT_EQ(91, property_get(key31.c_str(), value, nullptr));
    EXPECT_EQ(value91, value);
}

TEST(Properties, NamesStayInsideTheStore) {
    cvtest::DeviceRoot root;
    EXPECT_EQ(-1, property_set("../escape", "1"));
    EXPECT_EQ(-1, property_set(".hidden", "1"));
    EXPECT_EQ(-1, property_set("", "1"));
    EXPECT_FALSE(root.exists("/data/escape"));
}
