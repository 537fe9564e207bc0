/*
 * Tests the library's factory data getters and setters in-process against a fake device tree. Each
 * test writes, removes or redirects files under the factory_data directory, calls the library
 * function directly, and checks the return value and the log lines captured under the library's
 * tag. Because gtest builds the fixture per test, each test has its own DeviceRoot and LogCapture.
 * The parameterised suite runs every integer getter through a valid value, a negative value and a
 * missing file. The remaining tests cover the special cases: value remapping, dependence on the
 * device id, string buffers, and setter failures.
 */
#include <string>

#include <gtest/gtest.h>

#include "cvtest/device_root.h"
#include "cvtest/log_capture.h"
#include "device.h"

namespace {

constexpr char kDir[] = "/sys/devices/platform/factory_data/factory_data_";
constexpr char kTag[] = "libdevicetamarind";

std::string node(const char* key) {
    return std::string(kDir) + key;
}

class FactoryData : public testing::Test {
  protected:
    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
};

struct GetterCase {
    const char* key;
    int (*getter)();
    int fallback;
    // Only the first "%s" is substituted, and every message must contain one, or replace throws
    // out_of_range.
    const char* message; // "%s" stands for the file's path
};

class FactoryGetter : public FactoryData, public testing::WithParamInterface<GetterCase> {
  protected:
    // Example: "error for %s" with key hardware_rev becomes "error for
    // /sys/devices/platform/factory_data/factory_data_hardware_rev".
    std::string expectedMessage() const {
        std::string text = GetParam().message;
        return text.replace(text.find("%s"), 2, node(GetParam().key));
    }
};

TEST_P(FactoryGetter, ValueOrLoggedFallback) {
    const GetterCase& c = GetParam();
    // Revision 1 keeps get_device_model_ID from being forced to vega, as revision 0 would. For the
    // factory_revision case, the next line overwrites this file.
    root.write(node("factory_revision"), "1\n");
    root.write(node(c.key), "7\n");
    // is_factory_data_error reports a flag, so the 7 reads as 1.
    EXPECT_EQ(c.getter == is_factory_data_error ? 1 : 7, c.getter());

    // A negative value is treated like a read failure: the getter returns the fallback and logs a
    // warning.
    root.write(node(c.key), "-2\n");
    EXPECT_EQ(c.fallback, c.getter());
    EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, kTag, expectedMessage())) << expectedMessage();

    // Cleared so that the warning checked next must come from the missing file.
    log.clear();
    root.remove(node(c.key));
    EXPECT_EQ(c.fallback, c.getter());
    EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, kTag, expectedMessage()));
}

constexpr char kUnknown[] = "error for %s , fallback to UNKNOWN";

INSTANTIATE_TEST_SUITE_P(
        Getters, FactoryGetter,
        testing::Values(GetterCase{"gps_type", get_gps_type, 0, kUnknown},
                        GetterCase{"gsm_type", get_gsm_type, 0, kUnknown},
                        GetterCase{"reader_type", get_reader_type, 0, kUnknown},
                        GetterCase{"wifi_type", get_wifi_type, 0, kUnknown},
                        GetterCase{"bluetooth_type", get_bluetooth_type, 0, kUnknown},
                        GetterCase{"country_id", get_country_id, 0, kUnknown},
                        GetterCase{"secure_boot_type", get_secure_boot_type, 0, kUnknown},
                        GetterCase{"hardware_rev", get_hardware_rev, 4096, "error for %s"},
                        GetterCase{"factory_error", is_factory_data_error, 1,
                                   "error for %s , fallback to ERROR"},
                        GetterCase{"factory_revision", get_factory_revision, -1,
                                   "error for %s , fallback to -1"},
                        GetterCase{"version", get_factory_version, -1,
                                   "error for %s , fallback to -1"},
                        GetterCase{"device_id", get_device_model_ID, 0,
                                   "error for %s , fallback to UNKNOWN\n"}),
        [](const testing::TestParamInfo<GetterCase>& info) { return info.param.key; });

// Any nonzero value reads as 1: 3 gives 1, 0 gives 0.
TEST_F(FactoryData, FactoryErrorIsAFlag) {
    root.write(node("factory_error"), "0");
    EXPECT_EQ(0, is_factory_data_error());
    root.write(node("factory_error"), "3");
    EXPECT_EQ(1, is_factory_data_error());
}

// 3130 and 128 are both mapped to 0, while 127 passes through unchanged, so the cut lies between
// 127 and 128. Only the 3130 read is checked for the warning.
TEST_F(FactoryData, HardwareRevisionWorkaround) {
    root.write(node("hardware_rev"), "3130\n");
    EXPECT_EQ(0, get_hardware_rev());
    EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, kTag,
                             "get_hardware_rev: Workaround: hw_rev 3130 --> 0 (ES0)\n"));
    root.write(node("hardware_rev"), "128");
    EXPECT_EQ(0, get_hardware_rev());
    root.write(node("hardware_rev"), "127");
    EXPECT_EQ(127, get_hardware_rev());
}

// Device id 14 normally means lyra, but revision 0 forces vega with a warning. After the revision
// file is removed, get_factory_revision falls back to -1, which is not 0, so id 14 gives lyra
// again.
TEST_F(FactoryData, ModelCodeAndFactoryRevision) {
    root.write(node("device_id"), "14");
    root.write(node("factory_revision"), "0");
    EXPECT_EQ(DEVICEID_VEGA, get_device_model_ID());
    EXPECT_TRUE(
            log.contains(ANDROID_LOG_WARN, kTag,
                         "get_device_model_ID : Factory Revision 0 --> Set device id to VEGA\n"));
    root.remove(node("factory_revision"));
    EXPECT_EQ(DEVICEID_LYRA, get_device_model_ID());
}

// The stored keyboard type 2 is reported as 0 when the device id is 13 and passed through when it
// is 14.
TEST_F(FactoryData, KeyboardTypeIsZeroOnVega) {
    root.write(node("factory_revision"), "1");
    root.write(node("keyboard_type"), "2");
    root.write(node("device_id"), "13");
    EXPECT_EQ(0, get_keyboard_type());
    root.write(node("device_id"), "14");
    EXPECT_EQ(2, get_keyboard_type());
}

TEST_F(FactoryData, SecureBoot) {
    const struct {
        const char* raw;
        int secure;
    } cases[] = {{"0", 1}, {"49", 1}, {"1", 0}, {"48", 0}};
    for (const auto& c : cases) {
        root.write(node("secure_boot_type"), c.raw);
        EXPECT_EQ(c.secure, is_secure_boot()) << c.raw;
    }
    // At this point the file holds "48", the last case above.
    EXPECT_EQ(0, get_boot_type());
}

// Each "240" is replaced by "8" with no trailing newline, so the setters write the bare number and
// truncate the old content. keyboard_type has no getter here, because get_keyboard_type also
// depends on the device id.
TEST_F(FactoryData, SettersWriteTheDecimalText) {
    const struct {
        const char* key;
        void (*setter)(int);
        int (*getter)();
    } setters[] = {{"gps_type", set_gps_type, get_gps_type},
                   {"gsm_type", set_gsm_type, get_gsm_type},
                   {"reader_type", set_reader_type, get_reader_type},
                   {"wifi_type", set_wifi_type, get_wifi_type},
                   {"secure_boot_type", set_secure_boot_type, get_secure_boot_type}};
    for (const auto& s : setters) {
        root.write(node(s.key), "240");
        s.setter(8);
        EXPECT_EQ("8", root.read(node(s.key))) << s.key;
        EXPECT_EQ(8, s.getter()) << s.key;
    }
    root.write(node("keyboard_type"), "");
    set_keyboard_type(3);
    EXPECT_EQ("3", root.read(node("keyboard_type")));
}

TEST_F(FactoryData, SetterFailuresAreLoggedAtDebug) {
    const struct {
        const char* key;
        void (*setter)(int);
        const char* message;
    } setters[] = {{"gps_type", set_gps_type, "set_gps_type write file fail"},
                   {"gsm_type", set_gsm_type, "set_gsm_type write file fail"},
                   {"reader_type", set_reader_type, "set_reader_type write file fail"},
                   {"wifi_type", set_wifi_type, "set_wifi_type write file fail"},
                   {"keyboard_type", set_keyboard_type, "set_keyboard_type write file fail"},
                   {"secure_boot_type", set_secure_boot_type, "secure_boot_type write file fail"}};
    for (const auto& s : setters) {
        // Each of the two failures logs the message once at debug level, giving a count of 2 per
        // setter.
        s.setter(1); // no file
        root.linkToDevFull(node(s.key));
        s.setter(1); // write fails
        EXPECT_EQ(2, log.count(s.message)) << s.key;
        EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kTag, s.message));
    }
}

TEST_F(FactoryData, SerialAndProductNumbers) {
    root.write(node("serial_number"), "SN0123456789\n");
    root.write(node("product_number"), std::string(40, 'p') + "\n");
    // The buffer is 8 bytes larger than the largest accepted length and pre-filled with '#', so a
    // missing terminator would show in the string comparisons.
    char buf[40];
    memset(buf, '#', sizeof(buf));
    EXPECT_EQ(0, get_serial_number(buf, 32));
    EXPECT_STREQ("SN0123456789", buf);
    // A length of 4 yields "SN01" plus a terminator, so the caller needs length + 1 bytes. The
    // trailing newline of the file is dropped.
    EXPECT_EQ(0, get_serial_number(buf, 4));
    EXPECT_STREQ("SN01", buf);
    EXPECT_EQ(0, get_product_number(buf, 32));
    EXPECT_EQ(std::string(32, 'p'), buf);

    strcpy(buf, "keep");
    // Lengths above 32 and negative lengths return -1 without touching the buffer.
    EXPECT_EQ(-1, get_serial_number(buf, 33));
    EXPECT_EQ(-1, get_product_number(buf, -1));
    EXPECT_EQ(-1, get_serial_number(buf, -5));
    EXPECT_STREQ("keep", buf);

    root.remove(node("serial_number"));
    EXPECT_EQ(-1, get_serial_number(buf, 10));
}

TEST_F(FactoryData, SetSerialNumber) {
    root.write(node("serial_number"), "OLDOLDOLD");
    // Writes only the first 3 characters and replaces the whole old content, so "OLDOLDOLD" reads
    // back as "NEW".
    EXPECT_EQ(0, set_serial_number("NEW123", 3));
    EXPECT_EQ("NEW", root.read(node("serial_number")));
    EXPECT_EQ(-1, set_serial_number("NEW123", -1));
    EXPECT_EQ("NEW", root.read(node("serial_number")));

    root.linkToDevFull(node("serial_number"));
    EXPECT_EQ(-1, set_serial_number("X", 1));
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kTag, "set_serial_number write file fail"));
    root.remove(node("serial_number"));
    EXPECT_EQ(-1, set_serial_number("X", 1));
}

TEST_F(FactoryData, DeviceImagePath) {
    char buf[8];
    memset(buf, '#', sizeof(buf));
    // Returns the buffer and fills it the way strncpy would: "none" with zero padding up to 8
    // bytes. With size 2, only "no" is written, with no terminator.
    EXPECT_EQ(buf, get_device_image_path(buf, 8));
    EXPECT_EQ(std::string("none\0\0\0\0", 8), std::string(buf, 8));
    memset(buf, '#', sizeof(buf));
    get_device_image_path(buf, 2);
    EXPECT_EQ("no######", std::string(buf, 8));
}

// With no factory files at all, every getter returns the fallback shown in the parameterised
// cases. get_keyboard_type also returns 0 here.
TEST_F(FactoryData, UnreadableFactoryDataGivesEveryFallback) {
    EXPECT_EQ(0, get_device_model_ID());
    EXPECT_EQ(0, get_reader_type());
    EXPECT_EQ(0, get_keyboard_type());
    EXPECT_EQ(4096, get_hardware_rev());
    EXPECT_EQ(-1, get_factory_revision());
    EXPECT_EQ(-1, get_factory_version());
    EXPECT_EQ(1, is_factory_data_error());
}

} // namespace
