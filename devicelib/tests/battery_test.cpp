/*
 * Tests the battery lookup against a fake device root. Each test writes power_supply entries,
 * calls the C battery getters and checks both their results and the log lines captured under the
 * library's tag. The cases show the lookup's rules: it takes an entry whose type is "Battery",
 * keeps that name for later calls, and searches again on every call while none has been found. The
 * cases also cover range rules for capacity and production dates, chemistry derived from the
 * serial number, truncating string copies, and a concurrent first lookup.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cvtest/device_root.h"
#include "cvtest/log_capture.h"
#include "device.h"

namespace {

// The directory the lookup scans, rooted inside the fake device root.
constexpr char kSupply[] = "/sys/class/power_supply";
// Log tag of the library whose messages the tests check.
constexpr char kTag[] = "libdevicetamarind";

class Battery : public testing::Test {
  protected:
    // Every test has a mains and a USB supply, so the search must skip entries whose type is not
    // "Battery".
    void SetUp() override {
        root.write(std::string(kSupply) + "/ac/type", "Mains\n");
        root.write(std::string(kSupply) + "/usb/type", "USB\n");
    }
    // A battery entry with the given attributes.
    void addBattery(const std::string& name) const {
        // Only the type file matters to the search; other attributes are added separately.
        root.write(std::string(kSupply) + "/" + name + "/type", "Battery\n");
    }
    void attribute(const std::string& battery, const std::string& name,
                   const std::string& value) const {
        root.write(std::string(kSupply) + "/" + battery + "/" + name, value);
    }

    // Each test gets a fresh fake filesystem and a fresh log capture.
    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
};

TEST_F(Battery, FoundOnceAmongThePowerSupplies) {
    addBattery("bq27000-battery");
    attribute("bq27000-battery", "energy_full_design", "2600000\n");
    EXPECT_EQ(2600000, get_battery_capacity());
    EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, kTag,
                             "init_battery: found a battery device: bq27000-battery"));

    // The name never changes once found.
    addBattery("zz-battery");
    attribute("zz-battery", "energy_full_design", "1\n");
    // Removing the first battery's type would make any new search fail. Capacity still coming from
    // it, with exactly one "found" line, shows that no second search ran.
    root.remove(std::string(kSupply) + "/bq27000-battery/type");
    EXPECT_EQ(2600000, get_battery_capacity());
    EXPECT_EQ(1, log.count("init_battery: found a battery device: bq27000-battery"));
}

// With no battery present, each getter searches again and logs "not found": seven calls, seven
// lines.
TEST_F(Battery, MissingBatteryIsLookedUpAgainOnEveryCall) {
    EXPECT_EQ(-1, get_battery_capacity());
    EXPECT_EQ(-1, get_battery_week());
    EXPECT_EQ(-1, get_battery_year());
    EXPECT_EQ(BATTERY_UNKNOWN, get_battery_type());
    // "keep" shows that the string getters leave dst unchanged when no battery exists.
    char dst[8] = "keep";
    get_battery_manufacturer(dst, 7);
    get_battery_serial_number(dst, 7);
    EXPECT_STREQ("keep", dst);
    // The production-date getter may report 0 or a negative value here; the test only requires
    // that it is not positive.
    EXPECT_LE(get_battery_production_date(dst, 7), 0);
    EXPECT_EQ(7, log.count("init_battery: battery device not found!"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kTag,
                             "get_battery_capacity: error while sysfs_read_int"));

    // A battery added later is found on the next call, because a failed search is not remembered.
    addBattery("late_battery");
    // No trailing newline: the value parses either way.
    attribute("late_battery", "energy_full_design", "1500");
    EXPECT_EQ(1500, get_battery_capacity());
}

// Without the directory itself, the search fails with its own open error message.
TEST_F(Battery, NoPowerSupplyDirectory) {
    root.remove(kSupply);
    EXPECT_EQ(-1, get_battery_capacity());
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kTag,
                             "init_battery: could not open /sys/class/power_supply\n"));
}

TEST_F(Battery, UnreadableTypeIsLoggedAndSkipped) {
    // A directory named "type" makes reading that entry's type fail. The search logs the failure
    // and goes on to the next entry.
    root.makeDir(std::string(kSupply) + "/broken/type");
    addBattery("good");
    attribute("good", "energy_full_design", "10");
    EXPECT_EQ(10, get_battery_capacity());
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kTag,
                             "init_battery: error while sysfs_read "
                             "/sys/class/power_supply/broken/type"));
}

// Zero, a negative number and text that doesn't start with digits all give -1 for capacity.
TEST_F(Battery, CapacityMustBePositive) {
    addBattery("b");
    for (const char* value : {"0", "-5", "x1"}) {
        attribute("b", "energy_full_design", value);
        EXPECT_EQ(-1, get_battery_capacity()) << value;
    }
    EXPECT_TRUE(
            log.contains(ANDROID_LOG_ERROR, kTag, "get_battery_capacity: capacity not in range"));
}

// The production_date text with the expected year and week; -1 marks a part that is rejected.
struct DateCase {
    const char* date;
    int year;
    int week;
};

class BatteryDate : public Battery, public testing::WithParamInterface<DateCase> {};

TEST_P(BatteryDate, YearAndWeek) {
    addBattery("b");
    attribute("b", "production_date", GetParam().date);
    EXPECT_EQ(GetParam().year, get_battery_year());
    EXPECT_EQ(GetParam().week, get_battery_week());
}

// Year and week are judged independently. The separator may be '-' or '/'. Years 1899 and 2201 are
// rejected while 2200 is accepted; weeks 00 and 53 are rejected while 01 and 52 are accepted.
// "20a4-10" still yields week 10, and "2014" yields a year with no week.
INSTANTIATE_TEST_SUITE_P(Dates, BatteryDate,
                         testing::Values(DateCase{"2014-23\n", 2014, 23},
                                         DateCase{"2014/01", 2014, 1},
                                         DateCase{"2014-52", 2014, 52},
                                         DateCase{"2014-53", 2014, -1},
                                         DateCase{"2014-00", 2014, -1}, DateCase{"1899-10", -1, 10},
                                         DateCase{"2200-10", 2200, 10}, DateCase{"2201-10", -1, 10},
                                         DateCase{"2014-2x", 2014, -1}, DateCase{"2014", 2014, -1},
                                         DateCase{"201", -1, -1}, DateCase{"20a4-10", -1, 10}));

// A date with no week part, and a year below the range, each log a range message.
TEST_F(Battery, ShortDateHasTheRangeMessages) {
    addBattery("b");
    attribute("b", "production_date", "2014");
    EXPECT_EQ(-1, get_battery_week());
    EXPECT_TRUE(
            log.contains(ANDROID_LOG_ERROR, kTag, "get_battery_week: week not in range or errno"));
    attribute("b", "production_date", "1899-01");
    EXPECT_EQ(-1, get_battery_year());
    EXPECT_TRUE(
            log.contains(ANDROID_LOG_ERROR, kTag, "get_battery_year: year not in range or errno"));
}

// For an entry named twl6030_battery, the date comes from device/production_date; the entry's own
// production_date of 1999-01 is ignored.
TEST_F(Battery, Twl6030DateComesFromItsDevice) {
    addBattery("twl6030_battery");
    attribute("twl6030_battery", "production_date", "1999-01");
    attribute("twl6030_battery", "device/production_date", "2013-40");
    char date[11];
    EXPECT_EQ(7, get_battery_production_date(date, 10));
    EXPECT_STREQ("2013-40", date);
    EXPECT_EQ(40, get_battery_week());

    // The full length 7 is returned even though len 4 copies only "2013".
    EXPECT_EQ(7, get_battery_production_date(date, 4));
    EXPECT_STREQ("2013", date);
}

// Manufacturer and serial number are copied without the newline and truncated to len with a
// warning. A negative len leaves dst alone. A missing file logs an error and also leaves dst as it
// was.
TEST_F(Battery, ManufacturerAndSerialNumber) {
    addBattery("b");
    attribute("b", "manufacturer", "ACME Cells\n");
    attribute("b", "serial_number", "Li-Ion 0042\n");
    char dst[32];
    get_battery_manufacturer(dst, 31);
    EXPECT_STREQ("ACME Cells", dst);
    get_battery_manufacturer(dst, 4);
    EXPECT_STREQ("ACME", dst);
    EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, kTag,
                             "get_battery_manufacturer: please consider a bigger buffer output "
                             "will be truncated!"));
    get_battery_serial_number(dst, 6);
    EXPECT_STREQ("Li-Ion", dst);
    EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, kTag,
                             "get_battery_serial_number: please consider a bigger buffer output "
                             "will be truncated!"));

    strcpy(dst, "keep");
    get_battery_serial_number(dst, -1);
    EXPECT_STREQ("keep", dst);
    root.remove(std::string(kSupply) + "/b/manufacturer");
    get_battery_manufacturer(dst, 31);
    EXPECT_STREQ("keep", dst);
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kTag,
                             "get_battery_manufacturer: error while sysfs_read"));
}

// The chemistry comes from a case-sensitive prefix of the serial number. "Li-pol" is too short to
// match the Li-poly prefix, and an empty serial gives BATTERY_UNKNOWN.
TEST_F(Battery, ChemistryFromTheSerialNumberPrefix) {
    addBattery("b");
    const struct {
        const char* serial;
        int code;
    } cases[] = {{"Li-Ion123", BATTERY_LI_ION}, {"Li-poly", BATTERY_LI_POLY},
                 {"NiCd-9", BATTERY_NICD},      {"NiMH", BATTERY_NIMH},
                 {"LI-ION", BATTERY_UNKNOWN},   {"Li-ion", BATTERY_UNKNOWN},
                 {"Li-pol", BATTERY_UNKNOWN},   {"", BATTERY_UNKNOWN}};
    for (const auto& c : cases) {
        attribute("b", "serial_number", c.serial);
        EXPECT_EQ(c.code, get_battery_type()) << c.serial;
    }
}

// Eight threads start the first lookup together. All of them get 900, and exactly one "found" line
// shows the search ran only once.
TEST_F(Battery, ConcurrentFirstLookUpFindsItOnce) {
    addBattery("b");
    attribute("b", "energy_full_design", "900");
    std::vector<std::thread> threads;
    std::vector<int> results(8);
    for (int i = 0; i < 8; ++i) {
        // Each thread writes only its own slot, and the slots are read after join.
        threads.emplace_back([&results, i] { results[i] = get_battery_capacity(); });
    }
    for (auto& t : threads)
        t.join();
    for (int r : results)
        EXPECT_EQ(900, r);
    EXPECT_EQ(1, log.count("init_battery: found a battery device: b"));
}

} // namespace
