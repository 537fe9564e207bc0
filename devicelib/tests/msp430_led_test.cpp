// vega LEDs: MSP430 packets, and the glow mark handed to the emulated engine.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cvtest/device_root.h"
#include "cvtest/log_capture.h"
#include "device.h"

namespace {

// Tag of the LED library's own debug lines, as opposed to the emulated engine's tag checked
// further down.
constexpr char kTag[] = "libdevicetamarind";
// Device paths that DeviceRoot creates under the test root before each call.
constexpr char kMsp430[] = "/sys/bus/i2c/drivers/msp430/4-000b/msp430_led";
constexpr char kGlowMark[] = "/sys/devices/platform/hwactl/glowmark_en";

// Builds the packet from byte values, so packets with 0x00 bytes inside keep their full length,
// which a string literal would cut short.
std::string bytes(std::initializer_list<unsigned char> list) {
    return std::string(list.begin(), list.end());
}

// One LED call and the exact packet it must write. blink selects blink_led_vega; set_led_vega
// ignores count, on and off. name becomes the test's suffix.
struct PacketCase {
    const char* name;
    bool blink;
    int led, count, on, off, colour;
    std::string packet;
    const char* message; // debug line, or nullptr
};

class Msp430Packet : public testing::TestWithParam<PacketCase> {
  protected:
    // Returns the LED call's own result, so every case checks the return value as well as the
    // bytes.
    int call(const PacketCase& c) {
        return c.blink ? blink_led_vega(c.led, c.count, c.on, c.off, c.colour)
                       : set_led_vega(c.led, c.colour);
    }

    // gtest builds a new fixture for each case, so the root and the log capture do not carry over
    // between cases.
    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
};

TEST_P(Msp430Packet, OneWriteOfTheExactBytes) {
    const PacketCase& c = GetParam();
    // A FIFO rather than a plain file lets FifoCapture collect exactly the bytes the call wrote.
    root.makeFifo(kMsp430);
    cvtest::FifoCapture node(root, kMsp430);
    EXPECT_EQ(0, call(c));
    EXPECT_EQ(c.packet, node.take());
    // A case with a message expects that debug line under kTag. A case without one expects no log
    // line at all, under any tag.
    if (c.message) {
        EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kTag, c.message));
    } else {
        EXPECT_TRUE(log.lines().empty());
    }
}

// The unknown and negative LED cases still answer 0 and still write a full packet. The only
// difference is the logged "ignored LED" line.
INSTANTIATE_TEST_SUITE_P(
        Packets, Msp430Packet,
        testing::Values(PacketCase{"blink_goodread", true, 0, 3, 500, 250, 1,
                                   bytes({0x07, 0x02, 0x00, 0x03, 0x01, 0xF4, 0x00, 0xFA, 0xFF,
                                          0x00, 0xFF, 0x00}),
                                   nullptr},
                        PacketCase{"blink_notification_endless", true, 2, -1, 100, 100, 1,
                                   bytes({0x07, 0x02, 0xFF, 0xFF, 0x00, 0x64, 0x00, 0x64, 0xFF,
                                          0x00, 0x00, 0xFF}),
                                   nullptr},
                        // Values are cut to 16 bits and not checked: 70000 = 0x11170.
                        PacketCase{"blink_in_progress_cut", true, 3, 70000, 65535, 1, 0x7F000000,
                                   bytes({0x07, 0x02, 0x11, 0x70, 0xFF, 0xFF, 0x00, 0x01, 0xFF,
                                          0xFF, 0x00, 0x00}),
                                   nullptr},
                        PacketCase{"blink_colour_off", true, 0, 1, 0, -5, 0,
                                   bytes({0x07, 0x02, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFB, 0xFF,
                                          0x00, 0x00, 0x00}),
                                   nullptr},
                        PacketCase{"blink_unknown", true, 9, 2, 10, 10, 1,
                                   bytes({0x07, 0x02, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x0A, 0xFF,
                                          0x00, 0x00, 0x00}),
                                   "blink_led ignored LED 9"},
                        PacketCase{"set_in_progress_on", false, 3, 0, 0, 0, 1,
                                   bytes({0x06, 0x02, 0xFF, 0xFF, 0x00, 0x00}), nullptr},
                        PacketCase{"set_in_progress_off", false, 3, 0, 0, 0, 0,
                                   bytes({0x06, 0x02, 0xFF, 0x00, 0x00, 0x00}), nullptr},
                        PacketCase{"set_goodread", false, 0, 0, 0, 0, 1,
                                   bytes({0x06, 0x02, 0xFF, 0x00, 0xFF, 0x00}), nullptr},
                        PacketCase{"set_notification_argb", false, 2, 0, 0, 0,
                                   static_cast<int>(0xFF00FF00u),
                                   bytes({0x06, 0x02, 0xFF, 0x00, 0x00, 0xFF}), nullptr},
                        PacketCase{"set_unknown", false, 7, 0, 0, 0, 1,
                                   bytes({0x06, 0x02, 0xFF, 0x00, 0x00, 0x00}),
                                   "set_led ignored LED 7"},
                        PacketCase{"set_negative", false, -1, 0, 0, 0, 1,
                                   bytes({0x06, 0x02, 0xFF, 0x00, 0x00, 0x00}),
                                   "set_led ignored LED -1"}),
        [](const testing::TestParamInfo<PacketCase>& info) { return info.param.name; });

// Fixture for the return codes and for the glow-mark path; these need no packet table.
class VegaLed : public testing::Test {
  protected:
    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
};

TEST_F(VegaLed, UnwritableNodeAnswersMinusOne) {
    // No node: nothing to open, nothing logged.
    EXPECT_EQ(-1, blink_led_vega(0, 1, 100, 100, 1));
    // set_led_vega fails in the same way as blink when the node is missing.
    EXPECT_EQ(-1, set_led_vega(3, 1));
    EXPECT_EQ(0, log.count("blink_led write file fail"));

    // Opening /dev/full succeeds but every write to it fails. Both calls therefore reach the write
    // and log, and set_led_vega logs the blink message too, so the count is 2.
    root.linkToDevFull(kMsp430);
    EXPECT_EQ(-1, blink_led_vega(0, 1, 100, 100, 1));
    EXPECT_EQ(-1, set_led_vega(3, 1));
    EXPECT_EQ(2, log.count("blink_led write file fail"));
}

TEST_F(VegaLed, GlowMarkGoesToTheEmulatedEngine) {
    root.makeFifo(kMsp430);
    cvtest::FifoCapture msp430(root, kMsp430);
    root.makeFifo(kGlowMark);
    cvtest::FifoCapture glowMark(root, kGlowMark);

    // The glow mark gets a text switch, not a packet: "1\n" for a nonzero colour and "0\n" for
    // zero.
    EXPECT_EQ(0, set_led_vega(LED_GLOW_MARK, 0x00FF00));
    EXPECT_EQ("1\n", glowMark.take());
    EXPECT_EQ(0, set_led_vega(LED_GLOW_MARK, 0));
    EXPECT_EQ("0\n", glowMark.take());

    // The engine's checks apply, and nothing reaches the microcontroller.
    EXPECT_EQ(-19, blink_led_vega(LED_GLOW_MARK, 3, 19, 100, 1));
    EXPECT_EQ(-22, blink_led_vega(LED_GLOW_MARK, 0, 100, 100, 1));
    EXPECT_EQ("", glowMark.take());
    EXPECT_EQ("", msp430.take());
    // The engine logs under its own tag. It receives LED_GLOW_MARK as id 0 and the colour as
    // passed, with 0x00FF00 printed as 0xFF00.
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, "emulatedLED", ">>set_led id 0, colorARGB 0xFF00"));
}

} // namespace
