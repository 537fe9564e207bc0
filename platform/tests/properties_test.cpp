/*
 * Tests the property store. An unset key gives the default and its length. A set followed by a get
 * round-trips through a store under the device root. Over-long keys and values are refused, and so
 * are names that would leave the store. Two concurrent setters must never let a reader see a torn
 * value.
 */
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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
    // 31 and 91 characters are the longest key and value accepted; one character more in either
    // makes property_set return -1.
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
    // The refused "../escape" must not have created a file under /data of the root.
    EXPECT_FALSE(root.exists("/data/escape"));
}

TEST(Properties, ConcurrentSettersNeverShowATornOrMissingValue) {
    const std::string longValue(40, 'a');
    ASSERT_EQ(0, property_set("cv.race", "b"));
    std::atomic<bool> done{false};
    std::atomic<int> failedSets{0};
    auto setter = [&](const char* value) {
        for (int i = 0; i < 2000; ++i) {
            if (property_set("cv.race", value) != 0) ++failedSets;
        }
    };
    std::vector<std::string> seen;
    std::thread reader([&] {
        char value[PROPERTY_VALUE_MAX];
        while (!done) {
            property_get("cv.race", value, "none");
            // Any value other than the two being written, such as a mix of both, counts as a bad
            // read.
            if (value != longValue && strcmp(value, "b") != 0) seen.push_back(value);
        }
    });
    std::thread first(setter, longValue.c_str());
    std::thread second(setter, "b");
    first.join();
    second.join();
    done = true;
    reader.join();
    EXPECT_EQ(0, failedSets.load());
    EXPECT_TRUE(seen.empty()) << seen.size() << " bad reads, first \"" << seen.front() << '"';
}
