/*
 * Loads the vega NFC module and checks its record, its exports, the single device it opens by name
 * with its link settings and EEPROM table, and that every other name is refused. The log must stay
 * empty in each test.
 */
#include <errno.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "cvtest/device_root.h"
#include "cvtest/hw_modules.h"
#include "cvtest/log_capture.h"
#include "hardware/nfc.h"

namespace {

class NfcModule : public testing::Test {
  protected:
    void SetUp() override {
        cvtest::linkStagedModules(mRoot);
        mRoot.setProperty("ro.product.board", "vega");
        // Loading happens in SetUp, since nothing here stages data first.
        ASSERT_EQ(0, hw_get_module(NFC_HARDWARE_MODULE_ID, &mModule));
    }
    void TearDown() override { EXPECT_TRUE(mLog.lines().empty()); }

    cvtest::DeviceRoot mRoot;
    cvtest::LogCapture mLog;
    const hw_module_t* mModule = nullptr;
};

TEST_F(NfcModule, RecordAndExports) {
    EXPECT_EQ(HARDWARE_MODULE_TAG, mModule->tag);
    EXPECT_EQ(1, mModule->module_api_version);
    EXPECT_EQ(0, mModule->hal_api_version);
    EXPECT_STREQ("nfc", mModule->id);
    EXPECT_STREQ("Tegra NFC HW HAL", mModule->name);
    const std::map<std::string, char> expected = {{"HMI", 'D'}};
    EXPECT_EQ(expected, cvtest::moduleExports("nfc.vega.so"));
}

TEST_F(NfcModule, Pn544Device) {
    hw_device_t* device = nullptr;
    ASSERT_EQ(0, mModule->methods->open(mModule, "pn544", &device));
    ASSERT_NE(nullptr, device);
    // The opened device is read as the larger NFC device record that begins with the common
    // header.
    const auto* nfc = reinterpret_cast<const nfc_pn544_device_t*>(device);
    EXPECT_EQ(HARDWARE_DEVICE_TAG, nfc->common.tag);
    EXPECT_EQ(0u, nfc->common.version);
    EXPECT_EQ(mModule, nfc->common.module);
    EXPECT_EQ(PN544_LINK_TYPE_I2C, nfc->linktype);
    // Checks the enum's numeric value as well as its name.
    EXPECT_EQ(1, nfc->linktype);
    EXPECT_STREQ("/dev/pn544", nfc->device_node);
    EXPECT_EQ(1, nfc->enable_i2c_workaround);
    EXPECT_EQ(0x28, nfc->i2c_device_address);

    // (address, value) in the order the stack writes them; 0x9F09 comes twice.
    const std::pair<unsigned, unsigned> settings[] = {
            {0x9BD1, 0x0D}, {0x9BD2, 0x24}, {0x9BD3, 0x0A}, {0x9BD4, 0x22}, {0x9BD5, 0x08},
            {0x9BD6, 0x1E}, {0x9BDD, 0x1C}, {0x9B84, 0x13}, {0x9981, 0x7F}, {0x997A, 0x04},
            {0x9977, 0x40}, {0x9931, 0x70}, {0x992A, 0xF5}, {0x9929, 0xF5}, {0x9800, 0x3F},
            {0x9F09, 0x00}, {0x9F0A, 0x05}, {0x9ED1, 0xA1}, {0x9923, 0x00}, {0x9E74, 0xB0},
            {0x9E7D, 0xB0}, {0x9F28, 0x01}, {0x9F35, 0x14}, {0x9F36, 0x60}, {0x9C31, 0x00},
            {0x9C32, 0xC8}, {0x9C19, 0x40}, {0x9C1A, 0x40}, {0x9C0C, 0x00}, {0x9C0D, 0x00},
            {0x9C12, 0x00}, {0x9C13, 0x00}, {0x98A2, 0x0E}, {0x9893, 0x40}, {0x987D, 0x02},
            {0x987E, 0x00}, {0x9FC8, 0x01}, {0x9F9A, 0x00}, {0x9F09, 0x00},
    };
    // 39 entries, matching the settings table above, repeated address included.
    ASSERT_EQ(39u, nfc->num_eeprom_settings);
    ASSERT_NE(nullptr, nfc->eeprom_settings);
    for (size_t i = 0; i < 39; ++i) {
        // Each entry is four bytes: a zero byte, the address high then low byte, then the value.
        const uint8_t* entry = nfc->eeprom_settings + 4 * i;
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(0x00, entry[0]);
        EXPECT_EQ(settings[i].first >> 8, entry[1]);
        EXPECT_EQ(settings[i].first & 0xFF, entry[2]);
        EXPECT_EQ(settings[i].second, entry[3]);
    }
    // Closed here since the fixture does not track this device.
    EXPECT_EQ(0, device->close(device));
}

TEST_F(NfcModule, OtherNamesAreRefused) {
    // Exact match only: other names, other case, a trailing blank and the empty name all fail with
    // device left null.
    for (const char* name : {"nfc", "PN544", "pn544 ", ""}) {
        hw_device_t* device = nullptr;
        EXPECT_EQ(-EINVAL, mModule->methods->open(mModule, name, &device)) << name;
        EXPECT_EQ(nullptr, device) << name;
    }
}

} // namespace
