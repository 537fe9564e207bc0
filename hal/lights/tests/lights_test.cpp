/*
 * Loads the staged lights module for the vega board and drives each light through the module
 * record, checking what reaches the staged device nodes, the values returned and what the module
 * logs. The fixture loads the module lazily on first use, so a test can write factory data first
 * for the device library to read at load time. Every device opened successfully is closed in
 * TearDown. The notification test swaps the device library's function pointers for recorders and
 * restores them afterwards, while the last test lets the real library write its packets to a
 * staged node.
 */
#include <dlfcn.h>
#include <errno.h>

#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cvtest/device_root.h"
#include "cvtest/hw_modules.h"
#include "cvtest/log_capture.h"
#include "hardware/lights.h"

namespace {

constexpr char kTag[] = "lights";
constexpr char kLcd[] = "/sys/class/leds/lcd-backlight/brightness";
constexpr char kKeyboard[] = "/sys/class/leds/lcd-backlight2/brightness";
constexpr char kPowerState[] = "/sys/power/state";
constexpr char kFactory[] = "/sys/devices/platform/factory_data/factory_data_";

class LightsModule : public testing::Test {
  protected:
    // The board property selects the vega variant of the module among the staged ones.
    void SetUp() override {
        cvtest::linkStagedModules(mRoot);
        mRoot.setProperty("ro.product.board", "vega");
    }
    void TearDown() override {
        // Only devices whose open returned 0 are in mDevices, so each is closed exactly once.
        for (light_device_t* device : mDevices)
            EXPECT_EQ(0, device->common.close(&device->common));
    }

    // Loads the module, and with it the device library, which reads the factory data now.
    const hw_module_t* module() {
        // Loading waits until first use so tests can stage factory files before the device library
        // reads them.
        if (mModule == nullptr) {
            EXPECT_EQ(0, hw_get_module(LIGHTS_HARDWARE_MODULE_ID, &mModule));
        }
        return mModule;
    }
    // What the module logged (the device library logs under its own tag).
    std::vector<cvtest::LogLine> moduleLog() const {
        std::vector<cvtest::LogLine> lines;
        for (const cvtest::LogLine& line : mLog.lines())
            if (line.tag == kTag) lines.push_back(line);
        return lines;
    }
    int open(const char* name, light_device_t** light) {
        hw_device_t* device = nullptr;
        // module() is called twice, but only the first call loads.
        const int result = module()->methods->open(module(), name, &device);
        *light = reinterpret_cast<light_device_t*>(device);
        if (result == 0) mDevices.push_back(*light);
        return result;
    }
    light_device_t* open(const char* name) {
        light_device_t* light = nullptr;
        EXPECT_EQ(0, open(name, &light)) << name;
        return light;
    }
    static int set(light_device_t* light, unsigned int colour, int flashMode = LIGHT_FLASH_NONE,
                   int onMs = 0, int offMs = 0) {
        // Fields in light_state_t order: colour, flash mode, on time, off time, and a zero
        // brightness mode.
        const light_state_t state = {colour, flashMode, onMs, offMs, 0};
        return light->set_light(light, &state);
    }

    cvtest::DeviceRoot mRoot;
    cvtest::LogCapture mLog;
    const hw_module_t* mModule = nullptr;
    std::vector<light_device_t*> mDevices;
};

TEST_F(LightsModule, RecordAndExports) {
    EXPECT_EQ(HARDWARE_MODULE_TAG, module()->tag);
    EXPECT_EQ(1, module()->module_api_version);
    EXPECT_EQ(0, module()->hal_api_version);
    EXPECT_STREQ("lights", module()->id);
    EXPECT_STREQ("TI OMAP lights Module", module()->name);

    const std::map<std::string, const char*> paths = {
            {"LCD_FILE", "/sys/class/leds/lcd-backlight/brightness"},
            {"KEYBOARD_FILE", "/sys/class/leds/lcd-backlight2/brightness"},
            {"RED_LED_FILE", "/sys/class/leds/red/brightness"},
            {"GREEN_LED_FILE", "/sys/class/leds/green/brightness"},
            {"BLUE_LED_FILE", "/sys/class/leds/blue/brightness"},
            {"RED_DELAY_ON_FILE", "/sys/class/leds/red/delay_on"},
            {"RED_DELAY_OFF_FILE", "/sys/class/leds/red/delay_off"},
            {"GREEN_DELAY_ON_FILE", "/sys/class/leds/green/delay_on"},
            {"GREEN_DELAY_OFF_FILE", "/sys/class/leds/green/delay_off"},
            {"BLUE_DELAY_ON_FILE", "/sys/class/leds/blue/delay_on"},
            {"BLUE_DELAY_OFF_FILE", "/sys/class/leds/blue/delay_off"},
            {"CHARGING_LED_FILE", "/sys/class/leds/battery-led/brightness"},
            {"RING_FILE", "/sys/devices/platform/hwactl/ring"},
    };
    // In the export listing 'D' marks a data symbol and 'T' a function; each path constant adds a
    // 'D' entry below.
    std::map<std::string, char> expected = {{"HMI", 'D'}, {"init_globals", 'T'}};
    for (const auto& [name, path] : paths) {
        expected[name] = 'D';
        // dlsym gives the address of the exported pointer, so it is dereferenced to compare the
        // string.
        auto* constant = static_cast<const char* const*>(dlsym(module()->dso, name.c_str()));
        ASSERT_NE(nullptr, constant) << name;
        EXPECT_STREQ(path, *constant) << name;
    }
    // Exact equality: any other exported symbol fails the test.
    EXPECT_EQ(expected, cvtest::moduleExports("lights.vega.so"));
}

TEST_F(LightsModule, DeviceRecord) {
    light_device_t* light = open("backlight");
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(HARDWARE_DEVICE_TAG, light->common.tag);
    EXPECT_EQ(0u, light->common.version);
    EXPECT_EQ(module(), light->common.module);
    EXPECT_NE(nullptr, light->set_light);
}

TEST_F(LightsModule, BacklightBrightnessFromColour) {
    // Each write to the fifo is taken back whole by take(), so every case checks one write.
    mRoot.makeFifo(kLcd);
    cvtest::FifoCapture lcd(mRoot, kLcd);
    light_device_t* light = open("backlight");
    ASSERT_NE(nullptr, light);
    // Traced: 0x0000FF00 gives (150 * 255) >> 8 = 149, 0x000000FF gives (29 * 255) >> 8 = 28,
    // alpha alone gives 0, and 0x80404040 gives (256 * 64) >> 8 = 64.
    const std::vector<std::pair<unsigned int, std::string>> cases = {
            {0xFFFFFFFF, "255\n"}, {0x00FF0000, "76\n"}, {0x0000FF00, "149\n"},
            {0x000000FF, "28\n"},  {0xFF000000, "0\n"},  {0x80404040, "64\n"},
    };
    for (const auto& [colour, text] : cases) {
        EXPECT_EQ(0, set(light, colour)) << std::hex << colour;
        EXPECT_EQ(text, lcd.take()) << std::hex << colour;
    }
    // Successful writes log nothing.
    EXPECT_TRUE(moduleLog().empty());
}

struct KeyboardCase {
    const char* name;
    const char* revision; // nullptr: no factory data
    const char* deviceId;
    const char* keyboardType;
    bool available;
};

class LightsKeyboard : public LightsModule, public testing::WithParamInterface<KeyboardCase> {};

TEST_P(LightsKeyboard, OnlyWithAKeyboard) {
    const KeyboardCase& c = GetParam();
    // Written before open, which loads the module and with it the library that reads these files.
    if (c.revision != nullptr) {
        mRoot.write(std::string(kFactory) + "factory_revision", c.revision);
        mRoot.write(std::string(kFactory) + "device_id", c.deviceId);
        mRoot.write(std::string(kFactory) + "keyboard_type", c.keyboardType);
    }
    light_device_t* light = nullptr;
    if (!c.available) {
        EXPECT_EQ(-EINVAL, open("keyboard", &light));
        EXPECT_EQ(nullptr, light);
        return;
    }
    mRoot.makeFifo(kKeyboard);
    cvtest::FifoCapture keyboard(mRoot, kKeyboard);
    ASSERT_EQ(0, open("keyboard", &light));
    EXPECT_EQ(0, set(light, 0x00FF0000));
    EXPECT_EQ("76\n", keyboard.take());
}

// Only keyboard_type 2 with device_id 14 opens; type 0, the same type with device_id 13, and
// missing factory files are all refused.
INSTANTIATE_TEST_SUITE_P(
        Units, LightsKeyboard,
        testing::Values(KeyboardCase{"Lyra", "1", "14", "2", true},
                        KeyboardCase{"LyraWithoutKeyboard", "1", "14", "0", false},
                        KeyboardCase{"VegaIgnoresTheKeyboardType", "1", "13", "2", false},
                        KeyboardCase{"NoFactoryData", nullptr, nullptr, nullptr, false}),
        [](const testing::TestParamInfo<KeyboardCase>& info) { return info.param.name; });

TEST_F(LightsModule, OtherNamesAreRefused) {
    // Lookup is exact, so case, a trailing blank and the empty name are all refused.
    for (const char* name : {"buttons", "battery", "Backlight", "backlight ", ""}) {
        light_device_t* light = nullptr;
        EXPECT_EQ(-EINVAL, open(name, &light)) << name;
        EXPECT_EQ(nullptr, light) << name;
    }
}

TEST_F(LightsModule, FailedBrightnessWritesAnswerTheErrorAndOpenFailuresLogOnce) {
    light_device_t* backlight = open("backlight");
    ASSERT_NE(nullptr, backlight);
    // Two missing-node failures, then a directory in its place, give three failed opens but only
    // one log line.
    EXPECT_EQ(-ENOENT, set(backlight, 0xFFFFFFFF));
    EXPECT_EQ(-ENOENT, set(backlight, 0xFFFFFFFF));
    mRoot.makeDir(kLcd);
    EXPECT_EQ(-EISDIR, set(backlight, 0xFFFFFFFF));
    EXPECT_THAT(moduleLog(), testing::ElementsAre(cvtest::LogLine{
                                     ANDROID_LOG_ERROR, kTag,
                                     std::string("write_int failed to open ") + kLcd + "\n"}));
    mRoot.remove(kLcd);
    // The link to /dev/full lets the open succeed and makes the write fail, and write failures are
    // not logged.
    mRoot.linkToDevFull(kLcd);
    EXPECT_EQ(-ENOSPC, set(backlight, 0xFFFFFFFF));
}

TEST_F(LightsModule, AttentionWakesTheDisplay) {
    mRoot.makeFifo(kPowerState);
    cvtest::FifoCapture state(mRoot, kPowerState);
    light_device_t* attention = open("attention");
    ASSERT_NE(nullptr, attention);
    // The flash arguments are ignored; the node still receives on.
    EXPECT_EQ(0, set(attention, 0xFFFFFFFF, LIGHT_FLASH_TIMED, 100, 100));
    EXPECT_EQ("on\n", state.take());
    EXPECT_TRUE(mLog.contains(ANDROID_LOG_DEBUG, kTag, "set_light_attention 11\n"));

    mRoot.remove(kPowerState);
    // Opening without O_CREAT leaves a removed node absent, and the result stays 0.
    EXPECT_EQ(0, set(attention, 0));
    EXPECT_FALSE(mRoot.exists(kPowerState));
}

// The notification light calls the device library's pointer objects; the test points them at
// recorders to see each call and what the module answers.
std::vector<std::pair<std::string, std::vector<int>>> gLedCalls;
// Returned by both recorders, so a test can choose what the library answers.
int gLedAnswer = 0;

int recordBlink(int led, int count, int onMs, int offMs, int colour) {
    gLedCalls.push_back({"blink_led", {led, count, onMs, offMs, colour}});
    return gLedAnswer;
}
int recordSet(int led, int colour) {
    gLedCalls.push_back({"set_led", {led, colour}});
    return gLedAnswer;
}

TEST_F(LightsModule, NotificationGoesToTheDeviceLibrary) {
    light_device_t* notification = open("notifications");
    ASSERT_NE(nullptr, notification);
    // RTLD_NOLOAD only finds a library already loaded, showing the module pulled it in; it adds a
    // reference that dlclose below drops.
    void* devicelib = dlopen("libdevicetamarind.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, devicelib) << "the module brings the device library in";
    // The library exports these names as pointer variables, so dlsym returns the address of each
    // pointer.
    auto* blinkLed = static_cast<int (**)(int, int, int, int, int)>(dlsym(devicelib, "blink_led"));
    auto* setLed = static_cast<int (**)(int, int)>(dlsym(devicelib, "set_led"));
    ASSERT_NE(nullptr, blinkLed);
    ASSERT_NE(nullptr, setLed);
    // Saved so the real functions are put back for later tests.
    const auto savedBlink = *blinkLed;
    const auto savedSet = *setLed;
    *blinkLed = recordBlink;
    *setLed = recordSet;

    using Calls = std::vector<std::pair<std::string, std::vector<int>>>;
    EXPECT_EQ(0, set(notification, 0xFF00FF00, LIGHT_FLASH_TIMED, 500, 1500));
    // LED 2 and count -1 for endless blinking; the colour arrives as a signed int.
    EXPECT_EQ((Calls{{"blink_led", {2, -1, 500, 1500, static_cast<int>(0xFF00FF00)}}}), gLedCalls);
    gLedCalls.clear();
    EXPECT_EQ(0, set(notification, 0xFFFF0000));
    EXPECT_EQ(0, set(notification, 0));
    EXPECT_EQ((Calls{{"set_led", {2, static_cast<int>(0xFFFF0000)}}, {"set_led", {2, 0}}}),
              gLedCalls);

    // The device library's answer is the module's.
    gLedAnswer = -19;
    // Flash mode 2 is not LIGHT_FLASH_NONE, so this goes through blink_led and returns its answer.
    EXPECT_EQ(-19, set(notification, 0xFFFFFFFF, 2, 10, 10));
    gLedAnswer = -1;
    EXPECT_EQ(-1, set(notification, 0xFFFFFFFF));

    *blinkLed = savedBlink;
    *setLed = savedSet;
    dlclose(devicelib);
}

} // namespace

// On a vega unit the notification LED is the MSP430's LED 2: the device library sends one
// packet per call (count -1 goes out as FF FF, times most significant byte first).
TEST_F(LightsModule, VegaNotificationReachesTheMsp430) {
    // The node the device library writes its LED packets to in this test.
    constexpr char kMsp430[] = "/sys/bus/i2c/drivers/msp430/4-000b/msp430_led";
    mRoot.write(std::string(kFactory) + "factory_revision", "1");
    mRoot.write(std::string(kFactory) + "device_id", "13");
    mRoot.makeFifo(kMsp430);
    cvtest::FifoCapture msp430(mRoot, kMsp430);
    light_device_t* notification = open("notifications");
    ASSERT_NE(nullptr, notification);

    EXPECT_EQ(0, set(notification, 0xFF00FF00, LIGHT_FLASH_TIMED, 500, 1500));
    // A blink call sends a 12-byte packet and each on or off call 6 bytes, every packet taken as
    // one write.
    EXPECT_EQ(std::string("\x07\x02\xFF\xFF\x01\xF4\x05\xDC\xFF\x00\x00\xFF", 12), msp430.take());
    EXPECT_EQ(0, set(notification, 0xFFFFFFFF));
    EXPECT_EQ(std::string("\x06\x02\xFF\x00\x00\xFF", 6), msp430.take());
    EXPECT_EQ(0, set(notification, 0));
    EXPECT_EQ(std::string("\x06\x02\xFF\x00\x00\x00", 6), msp430.take());

    mRoot.remove(kMsp430);
    // Without the node the library answers -1, which the module passes on.
    EXPECT_EQ(-1, set(notification, 0xFFFFFFFF));
}
