/*
 * Checks which board implementation the library picks from the factory data, and that the choice
 * reaches a separate program through its board function objects. Each selection case writes
 * optional factory_revision and device_id files into its own device tree and runs the probe with
 * CV_DEVICE_ROOT set to that tree. It then parses the probe's "<object> <board>" lines and looks
 * for the expected line in the probe's log. The LED cases run set_led through the probe and read
 * back two LED nodes to see which board wrote. The last two tests inspect binaries, not behaviour:
 * the probe's relocations and the staged library's exported symbols.
 */
#include <map>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cvtest/child.h"
#include "cvtest/device_root.h"
#include "cvtest/symbols.h"

namespace {

// Each factory data file is named by appending its key to this prefix, as in kFactory +
// "device_id".
constexpr char kFactory[] = "/sys/devices/platform/factory_data/factory_data_";

// These must be the same names the probe prints from DEVICE_BOARD_FUNCTIONS. If an object is added
// there but not here, the size check in ImporterSeesTheChosenBoard fails.
const char* const kBoardObjects[] = {
        "is_wakeup_supported",
        "is_wakeup_active",
        "get_wakeup_reason",
        "clear_wakeup",
        "activate_wakeup",
        "set_hardware_variant",
        "get_hardware_variant_desc",
        "get_hardware_variant_number",
        "get_hardware_variants",
        "lock_touch",
        "is_touch_locked",
        "is_keyboard_locked",
        "lock_keyboard",
        "blink_led",
        "set_led",
        "is_trigger_available",
        "set_trigger_state",
        "get_trigger_state",
};

struct SelectionCase {
    const char* name;
    const char* revision; // nullptr: no file
    const char* deviceId; // nullptr: no file
    // The word the probe is expected to print for every object: "vega" or "lyra".
    const char* board;
    // Together with line, this is the exact log entry the library must emit under its tag when it
    // makes the choice.
    int priority;
    const char* line;
};

class BoardSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(BoardSelection, ImporterSeesTheChosenBoard) {
    const SelectionCase& c = GetParam();
    const cvtest::DeviceRoot tree = cvtest::DeviceRoot().subRoot(c.name);
    if (c.revision) tree.write(std::string(kFactory) + "factory_revision", c.revision);
    if (c.deviceId) tree.write(std::string(kFactory) + "device_id", c.deviceId);

    // Each case gets a process of its own, so the library starts with this case's CV_DEVICE_ROOT
    // in its environment.
    const cvtest::ChildResult probe =
            cvtest::runChild({BOARD_PROBE}, {{"CV_DEVICE_ROOT", tree.dir()}});
    ASSERT_EQ(0, probe.exitCode) << probe.err;

    std::map<std::string, std::string> chosen;
    std::istringstream out(probe.out);
    std::string object, board;
    // Reads whitespace-separated pairs until the output ends. A repeated object name overwrites
    // the earlier one, so duplicates shrink the map.
    while (out >> object >> board)
        chosen[object] = board;
    // Catches objects missing from the probe's output, and extra objects it prints.
    ASSERT_EQ(std::size(kBoardObjects), chosen.size()) << probe.out;
    for (const char* name : kBoardObjects)
        EXPECT_EQ(c.board, chosen[name]) << name;

    EXPECT_THAT(probe.log(),
                testing::Contains(cvtest::LogLine{c.priority, "libdevicetamarind", c.line}));
}

// The cases show the order of the rules. With revision 1, id 13 gives vega and id 14 gives lyra.
// With no revision file, id 15 logs RIGEL but selects lyra. Revision 0 overrides id 14 to vega and
// logs a warning. An unknown id (12) or a missing device_id file falls back to vega and logs an
// error.
INSTANTIATE_TEST_SUITE_P(
        Models, BoardSelection,
        testing::Values(
                SelectionCase{"vega", "1", "13", "vega", ANDROID_LOG_DEBUG,
                              "DEVICEID_VEGA detected"},
                SelectionCase{"lyra", "1", "14", "lyra", ANDROID_LOG_DEBUG,
                              "DEVICEID_LYRA detected"},
                SelectionCase{"rigel", nullptr, "15", "lyra", ANDROID_LOG_DEBUG,
                              "DEVICEID_RIGEL detected"},
                SelectionCase{"revision0", "0", "14", "vega", ANDROID_LOG_WARN,
                              "get_device_model_ID : Factory Revision 0 --> Set device id to VEGA"},
                SelectionCase{"unknown", "1", "12", "vega", ANDROID_LOG_ERROR,
                              "UNKNOWN DEVICE detected, fallback to VEGA"},
                SelectionCase{"missing", "1", nullptr, "vega", ANDROID_LOG_ERROR,
                              "UNKNOWN DEVICE detected, fallback to VEGA"}),
        [](const testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

struct LedRouteCase {
    const char* name;
    // This case always writes factory_revision "1", so only the id decides the board.
    const char* deviceId;
    std::string msp430;     // what the MSP430 node holds afterwards
    std::string laserGreen; // what lyra's LED 0 node holds afterwards
};

class BoardLed : public testing::TestWithParam<LedRouteCase> {};

TEST_P(BoardLed, SetLedThroughItsObjectDrivesTheChosenBoard) {
    const LedRouteCase& c = GetParam();
    constexpr char kMsp430[] = "/sys/bus/i2c/drivers/msp430/4-000b/msp430_led";
    constexpr char kGreen[] = "/sys/devices/platform/leds-gpio/leds/laser-green/brightness";
    const cvtest::DeviceRoot tree = cvtest::DeviceRoot().subRoot(c.name);
    tree.write(std::string(kFactory) + "factory_revision", "1");
    tree.write(std::string(kFactory) + "device_id", c.deviceId);
    // Both nodes start out empty, so whichever board did not handle the call leaves its node as
    // "".
    tree.write(kMsp430, "");
    tree.write(kGreen, "");

    const cvtest::ChildResult probe =
            cvtest::runChild({BOARD_PROBE, "set_led", "0", "1"}, {{"CV_DEVICE_ROOT", tree.dir()}});
    ASSERT_EQ(0, probe.exitCode) << probe.err;
    // StartsWith, because the board lines follow the set_led answer; 0 is the expected return
    // value.
    EXPECT_THAT(probe.out, testing::StartsWith("set_led 0\n"));
    EXPECT_EQ(c.msp430, tree.read(kMsp430));
    EXPECT_EQ(c.laserGreen, tree.read(kGreen));
}

INSTANTIATE_TEST_SUITE_P(
        Models, BoardLed,
        testing::Values(LedRouteCase{"vega", "13", std::string("\x06\x02\xFF\x00\xFF\x00", 6), ""},
                        LedRouteCase{"lyra", "14", "", "255\n"}),
        [](const testing::TestParamInfo<LedRouteCase>& info) { return info.param.name; });

// readelf reads the probe's relocation table. Each object must have a COPY relocation, so the
// executable holds its own copy of the object's data.
TEST(BoardSelection, ProbeImportsTheObjectsByCopyRelocation) {
    const cvtest::ChildResult relocations =
            cvtest::runHostProgram({"/usr/bin/readelf", "-rW", BOARD_PROBE});
    ASSERT_EQ(0, relocations.exitCode) << relocations.err;
    for (const char* name : kBoardObjects) {
        EXPECT_THAT(relocations.out,
                    testing::ContainsRegex(std::string("R_[A-Z0-9_]+_COPY .* ") + name + "\\b"))
                << name;
    }
}

// The map values are nm-style type letters. T is code, D is initialized data and B is
// zero-initialized data.
TEST(Exports, EveryPlainNameAndBoardObject) {
    const auto symbols =
            cvtest::exportedSymbols(cvtest::stagedPath("system/lib/libdevicetamarind.so"));
    const char* const functions[] = {"sysfs_read",
                                     "sysfs_read_int",
                                     "read_int",
                                     "read_char",
                                     "read_active",
                                     "write_active",
                                     "write_int",
                                     "init_battery",
                                     "get_battery_capacity",
                                     "get_battery_production_date",
                                     "get_battery_week",
                                     "get_battery_year",
                                     "get_battery_manufacturer",
                                     "get_battery_serial_number",
                                     "get_battery_type",
                                     "get_gps_type",
                                     "get_gsm_type",
                                     "get_reader_type",
                                     "get_wifi_type",
                                     "get_bluetooth_type",
                                     "get_country_id",
                                     "get_keyboard_type",
                                     "get_secure_boot_type",
                                     "get_hardware_rev",
                                     "is_factory_data_error",
                                     "get_factory_revision",
                                     "get_factory_version",
                                     "get_device_model_ID",
                                     "get_boot_type",
                                     "is_secure_boot",
                                     "get_serial_number",
                                     "get_product_number",
                                     "set_gps_type",
                                     "set_gsm_type",
                                     "set_reader_type",
                                     "set_wifi_type",
                                     "set_keyboard_type",
                                     "set_secure_boot_type",
                                     "set_serial_number",
                                     "get_device_image_path",
                                     "begin",
                                     "native_emulated_blink_led",
                                     "native_emulated_set_led",
                                     "native_emulated_blink_led_lyra",
                                     "native_emulated_set_led_lyra"};
    for (const char* name : functions) {
        auto it = symbols.find(name);
        ASSERT_NE(symbols.end(), it) << name;
        EXPECT_EQ('T', it->second) << name;
    }
    // The LED engine's shared state of both instances may be exported as either initialized or
    // zero-initialized data.
    for (const char* name :
         {"LED_PATH", "LED_PATH_LYRA", "blinking_lock", "blink_threads", "active_blinking_leds",
          "blinking_led_cond", "blinking_lock_lyra", "blink_threads_lyra",
          "active_blinking_leds_lyra", "blinking_led_cond_lyra"}) {
        auto it = symbols.find(name);
        ASSERT_NE(symbols.end(), it) << name;
        EXPECT_THAT(std::string(1, it->second), testing::AnyOf("D", "B")) << name;
    }
    for (const char* name : kBoardObjects) {
        auto object = symbols.find(name);
        ASSERT_NE(symbols.end(), object) << name;
        // Board objects must be initialized data, since each starts out pointing at an
        // implementation.
        EXPECT_EQ('D', object->second) << name;
        for (const char* board : {"_vega", "_lyra"}) {
            // Both implementations of every object must be exported under the _vega and _lyra
            // suffixes.
            EXPECT_EQ(1u, symbols.count(std::string(name) + board)) << name << board;
        }
    }
}

} // namespace
