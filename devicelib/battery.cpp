// The battery among the power-supply devices: capacity, production date, manufacturer,
// serial number and chemistry.
#include <dirent.h>
#include <string.h>

#include <mutex>
#include <string>

#include <log/log.h>

#include "device.h"
#include "devicelib_internal.h"

namespace {

// A device path: the directory scan maps it through cv::devicePath before opendir, while attribute
// paths built from it stay unmapped because the sysfs helpers open device paths under the device
// root themselves.
constexpr char kPowerSupplyDir[] = "/sys/class/power_supply";
constexpr size_t kMaxNameLen = 100;
// attributePath cuts longer paths to this length instead of failing, so an over-long path is read
// as a different, shorter one.
constexpr size_t kMaxPathLen = 255;
constexpr unsigned kMaxAttrLen = 50;

std::mutex gLookupMutex;
// An empty name means no battery has been found yet, so each init_battery call scans the directory
// again until one is.
char gBatteryName[kMaxNameLen + 1]; // guarded by gLookupMutex; never changes once set

// "<power_supply>/<entry>/<attribute>", at most 255 characters.
std::string attributePath(const std::string& entry, const char* attribute) {
    std::string path = std::string(kPowerSupplyDir) + "/" + entry + "/" + attribute;
    if (path.size() > kMaxPathLen) path.resize(kMaxPathLen);
    return path;
}

// Takes the first entry, in readdir order, whose type attribute reads exactly Battery; the caller
// must hold gLookupMutex. When none matches, gBatteryName stays empty.
void lookUpBatteryLocked() {
    const std::string dir = cv::devicePath(kPowerSupplyDir);
    DIR* entries = opendir(dir.c_str());
    if (entries == nullptr) {
        ALOGE("init_battery: could not open %s\n", kPowerSupplyDir);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        const std::string typePath = attributePath(entry->d_name, "type");
        // Starts empty so that an entry whose read yields no text fails the comparison below and
        // the scan moves on after the log.
        char type[kMaxAttrLen + 1] = "";
        if (sysfs_read(typePath.c_str(), type, kMaxAttrLen) <= 0) {
            ALOGE("init_battery: error while sysfs_read %s", typePath.c_str());
        }
        if (strcmp(type, "Battery") == 0) {
            ALOGI("init_battery: found a battery device: %s", entry->d_name);
            devicelib::copyBounded(gBatteryName, entry->d_name, kMaxNameLen);
            closedir(entries);
            return;
        }
    }
    closedir(entries);
    ALOGW("init_battery: battery device not found!");
}

// The battery's name, looking it up while it is not known yet.
std::string batteryName() {
    // init_battery locks and unlocks on its own, so the mutex is taken again just to copy the name
    // out. With no battery found the name is empty and paths come out as
    // /sys/class/power_supply//type.
    init_battery();
    std::lock_guard<std::mutex> lock(gLookupMutex);
    return gBatteryName;
}

int readProductionDate(char* dst, unsigned len) {
    const std::string battery = batteryName();
    // Only the twl6030_battery entry keeps its date one folder down, at
    // /sys/class/power_supply/twl6030_battery/device/production_date.
    const char* attribute =
            battery == "twl6030_battery" ? "device/production_date" : "production_date";
    return sysfs_read(attributePath(battery, attribute).c_str(), dst, len);
}

// Reads a battery text attribute; copies it to `dst` (at most `len` characters) only when
// something was read, warning with `truncated` when `len` is too small.
bool copyAttribute(const char* attribute, char* dst, int len, const char* truncated) {
    char text[kMaxAttrLen + 1];
    const int count =
            sysfs_read(attributePath(batteryName(), attribute).c_str(), text, kMaxAttrLen);
    // On a failed or empty read dst is left untouched and false comes back.
    if (count <= 0) return false;
    // Warns whenever more was read than fits, e.g. 12 characters read for a len of 8.
    if (len < count) ALOGW("%s", truncated);
    devicelib::copyBounded(dst, text, len);
    return true;
}

// A parsed number that must lie within [low, high] with nothing after its digits.
bool parseInRange(const char* text, int low, int high, int* value) {
    bool anyDigits = false;
    return devicelib::parseInt(text, value, &anyDigits) && *value >= low && *value <= high;
}

} // namespace

extern "C" {

void init_battery(void) {
    std::lock_guard<std::mutex> lock(gLookupMutex);
    // The mutex makes concurrent first calls scan one at a time; a caller arriving after a
    // successful scan returns without touching the directory.
    if (gBatteryName[0] == '\0') lookUpBatteryLocked();
}

int get_battery_capacity(void) {
    int capacity = 0;
    if (sysfs_read_int(attributePath(batteryName(), "energy_full_design").c_str(), &capacity) !=
        0) {
        ALOGE("get_battery_capacity: error while sysfs_read_int");
        return -1;
    }
    if (capacity <= 0) {
        ALOGE("get_battery_capacity: capacity not in range");
        return -1;
    }
    return capacity;
}

int get_battery_production_date(char* dst, int len) {
    // A negative len is refused before the cast, which would otherwise turn -1 into a huge
    // unsigned bound.
    if (len < 0) return -1;
    const int count = readProductionDate(dst, static_cast<unsigned>(len));
    if (count < 1) ALOGE("get_battery_production_date: error while sysfs_read");
    return count;
}

int get_battery_week(void) {
    char date[11];
    const int count = readProductionDate(date, 10);
    if (count <= 0) {
        ALOGE("get_battery_week: error while sysfs_read");
        return -1;
    }
    int week = 0;
    // The week is the text from index 5 on, after a four-character year and one separator; for
    // 2013-15 it parses 15. The length check keeps date + 5 within the read text.
    if (strlen(date) < 5 || !parseInRange(date + 5, 1, 52, &week)) {
        ALOGE("get_battery_week: week not in range or errno");
        return -1;
    }
    return week;
}

int get_battery_year(void) {
    char date[11];
    if (readProductionDate(date, 10) <= 0) {
        ALOGE("get_battery_year: error while sysfs_read");
        return -1;
    }
    // Cutting the text after four characters leaves only the year, so the parse does not fail on
    // the rest of the date; 2013-15 becomes 2013.
    date[4] = '\0';
    int year = 0;
    if (!parseInRange(date, 1900, 2200, &year)) {
        ALOGE("get_battery_year: year not in range or errno");
        return -1;
    }
    return year;
}

void get_battery_manufacturer(char* dst, int len) {
    if (!copyAttribute("manufacturer", dst, len,
                       "get_battery_manufacturer: please consider a bigger buffer output will be "
                       "truncated!")) {
        ALOGE("get_battery_manufacturer: error while sysfs_read");
    }
}

// Unlike the manufacturer, a failed read here goes unlogged; dst is left as it was.
void get_battery_serial_number(char* dst, int len) {
    copyAttribute("serial_number", dst, len,
                  "get_battery_serial_number: please consider a bigger buffer output will be "
                  "truncated!");
}

int get_battery_type(void) {
    // Matched as case-sensitive prefixes of the serial number in this order, the first hit
    // winning; a serial beginning Li-Ion gives BATTERY_LI_ION.
    static constexpr struct {
        const char* prefix;
        int code;
    } kChemistries[] = {
            {"Li-Ion", BATTERY_LI_ION},
            {"Li-poly", BATTERY_LI_POLY},
            {"NiCd", BATTERY_NICD},
            {"NiMH", BATTERY_NIMH},
    };
    char serial[kMaxAttrLen + 1];
    // An unreadable serial number gives BATTERY_UNKNOWN, the same as one without a known prefix.
    if (sysfs_read(attributePath(batteryName(), "serial_number").c_str(), serial, kMaxAttrLen) <=
        0) {
        return BATTERY_UNKNOWN;
    }
    for (const auto& chemistry : kChemistries) {
        if (strncmp(serial, chemistry.prefix, strlen(chemistry.prefix)) == 0) {
            return chemistry.code;
        }
    }
    return BATTERY_UNKNOWN;
}

} // extern "C"
