// Every reader of node contents, given any contents and any caller buffer length: the sysfs
// helpers, the battery's date, texts and chemistry, the factory-data numbers and texts, and
// the lock and wake-up nodes. Input: reader, buffer length, node contents.
#include <stdint.h>

#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "cvtest/fuzz.h"
#include "device.h"

namespace {

// Before each call, its input's contents are written through fuzzRoot() to the node that the
// chosen reader opens.
constexpr char kNode[] = "/sys/fuzz/node";
constexpr char kBattery[] = "/sys/class/power_supply/battery/";
constexpr char kFactory[] = "/sys/devices/platform/factory_data/factory_data_";
constexpr char kTouchLock[] = "/sys/devices/platform/omap/omap_i2c.4/i2c-4/4-0024/touch_lock";
constexpr char kWakeupReason[] = "/sys/devices/platform/hwactl/wakeup_reason";

// A buffer of exactly the length the call may fill (len + 1 bytes), so a write past it is
// caught; none at all for a negative length.
struct Buffer {
    // len 5 gives 6 bytes. Any negative len gives an empty vector, so data() is null.
    explicit Buffer(int len) : bytes(len >= 0 ? static_cast<size_t>(len) + 1 : 0) {}
    char* data() { return bytes.empty() ? nullptr : bytes.data(); }
    std::vector<char> bytes;
};

// Battery readers take the node that follows the battery's own folder.
void readBattery(int which, int len) {
    Buffer buffer(len);
    switch (which) {
        case 0:
            get_battery_capacity();
            break;
        case 1:
            if (len >= 0) get_battery_production_date(buffer.data(), len);
            break;
        case 2:
            get_battery_week();
            break;
        case 3:
            get_battery_year();
            break;
        case 4:
            if (len >= 0) get_battery_manufacturer(buffer.data(), len);
            break;
        case 5:
            if (len >= 0) get_battery_serial_number(buffer.data(), len);
            break;
        default:
            get_battery_type();
            break;
    }
}

// Indexed by the reader numbers 0 to 6 in readBattery's order. The date, week and year readers
// share production_date, and index 6, read by get_battery_type, writes serial_number.
const char* batteryNode(int which) {
    static const char* const kNodes[] = {"energy_full_design", "production_date", "production_date",
                                         "production_date",    "manufacturer",    "serial_number",
                                         "serial_number"};
    return kNodes[which];
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The type node is written before init_battery runs. Revision 3 is non-zero, so
    // get_device_model_ID goes on to parse device_id (reader 14) instead of returning vega.
    const cvtest::DeviceRoot& root = cvtest::fuzzRoot();
    root.write(std::string(kBattery) + "type", "Battery\n");
    root.write(std::string(kFactory) + "factory_revision", "3\n");
    init_battery();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // 17 falls to the default branch. Lengths from -4 to 120 reach both the negative case and
    // lengths above the factory readers' limit of 32.
    const int reader = input.ConsumeIntegralInRange(0, 17);
    const int len = input.ConsumeIntegralInRange(-4, 120);
    const std::string contents = input.ConsumeRemainingBytesAsString();
    // Only readers 7 and up use this buffer; readBattery makes its own.
    Buffer buffer(len);
    if (reader < 7) {
        cvtest::fuzzRoot().write(std::string(kBattery) + batteryNode(reader), contents);
        readBattery(reader, len);
        return 0;
    }
    switch (reader) {
        case 7:
            cvtest::fuzzRoot().write(kNode, contents);
            // sysfs_read takes an unsigned length, so a negative one is never passed.
            if (len >= 0) sysfs_read(kNode, buffer.data(), static_cast<unsigned>(len));
            break;
        case 8:
            cvtest::fuzzRoot().write(kNode, contents);
            read_int(kNode);
            break;
        case 9:
            cvtest::fuzzRoot().write(kNode, contents);
            // Unlike sysfs_read, the char and factory-text readers are called even for a negative
            // length, with a null buffer, so that case reaches them too.
            read_char(kNode, buffer.data(), len);
            break;
        case 10:
            cvtest::fuzzRoot().write(kNode, contents);
            read_active(kNode);
            break;
        case 11:
            cvtest::fuzzRoot().write(std::string(kFactory) + "serial_number", contents);
            get_serial_number(buffer.data(), len);
            break;
        case 12:
            cvtest::fuzzRoot().write(std::string(kFactory) + "product_number", contents);
            get_product_number(buffer.data(), len);
            break;
        case 13:
            cvtest::fuzzRoot().write(std::string(kFactory) + "hardware_rev", contents);
            // Parsed through read_int, so the 4096 fallback and the 128-and-up branch are both
            // reachable.
            get_hardware_rev();
            break;
        case 14:
            cvtest::fuzzRoot().write(std::string(kFactory) + "device_id", contents);
            get_device_model_ID();
            break;
        case 15:
            cvtest::fuzzRoot().write(std::string(kFactory) + "secure_boot_type", contents);
            // The contents reach read_int through get_secure_boot_type.
            is_secure_boot();
            break;
        case 16:
            cvtest::fuzzRoot().write(kTouchLock, contents);
            // The vega-only readers of the touch lock and the wake-up reason each read a fixed
            // node.
            is_touch_locked_vega();
            break;
        default:
            cvtest::fuzzRoot().write(kWakeupReason, contents);
            get_wakeup_reason_vega();
            break;
    }
    return 0;
}
