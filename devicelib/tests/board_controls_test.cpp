// Wake-up sources, trigger keys, locks and hardware variants of both boards.
#include <string.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "board_test_support.h"
#include "cvtest/device_root.h"
#include "cvtest/log_capture.h"

namespace {

using devicelib_test::Board;
using devicelib_test::kLyra;
using devicelib_test::kVega;

// Log tag of the library whose messages the tests check.
constexpr char kTag[] = "libdevicetamarind";
// Prefix of the factory-data attributes; gsm_type, gps_type or wifi_type is appended to it.
constexpr char kFactory[] = "/sys/devices/platform/factory_data/factory_data_";

// Every test gets a fresh fake device root, where written nodes live, and a fresh log capture.
class BoardControls : public testing::Test {
  protected:
    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
};

// --- Wake-up sources --------------------------------------------------------------------

enum class Kind { kDecimal, kEnabledWord, kPowerIn, kNone };

// One wake-up source on one board: its id, its node path, how its node is written, and the value
// is_wakeup_supported must return.
struct WakeupCase {
    const Board* board;
    int id;
    const char* node; // nullptr: none
    Kind kind;
    int supported;
};

// gtest prints a failing parameter this way, as board name and id, instead of dumping raw bytes.
void PrintTo(const WakeupCase& c, std::ostream* os) {
    *os << c.board->name << " id " << c.id;
}

class Wakeup : public BoardControls, public testing::WithParamInterface<WakeupCase> {};

// USB host wake-up nodes that the power-input source switches together with its own node.
constexpr char kUsb1[] = "/sys/bus/usb/devices/usb1/power/wakeup";
constexpr char kUsb2[] = "/sys/bus/usb/devices/usb2/power/wakeup";

// The checks differ by kind. Decimal and word nodes can be read and switched, the power-input
// source can only be switched, and ids with no node must fail without touching the filesystem.
TEST_P(Wakeup, StateAndSwitching) {
    const WakeupCase& c = GetParam();
    const Board& b = *c.board;
    EXPECT_EQ(c.supported, b.is_wakeup_supported(c.id));

    switch (c.kind) {
        case Kind::kDecimal:
        case Kind::kEnabledWord: {
            // The same sequence runs for both text forms; only the on and off strings differ.
            const bool word = c.kind == Kind::kEnabledWord;
            const std::string on = word ? "enabled" : "1";
            const std::string off = word ? "disabled" : "0";
            root.write(c.node, on + "\n");
            EXPECT_EQ(1, b.is_wakeup_active(c.id));
            root.write(c.node, off + "\n");
            EXPECT_EQ(0, b.is_wakeup_active(c.id));
            EXPECT_EQ(0, b.activate_wakeup(c.id));
            // The written value carries no trailing newline.
            EXPECT_EQ(on, root.read(c.node));
            EXPECT_EQ(0, b.clear_wakeup(c.id));
            EXPECT_EQ(off, root.read(c.node));
            // Once the node is removed, every call fails with -1. The exists check below shows
            // that a write never creates the node.
            root.remove(c.node);
            EXPECT_EQ(-1, b.is_wakeup_active(c.id));
            EXPECT_EQ(-1, b.activate_wakeup(c.id));
            EXPECT_EQ(-1, b.clear_wakeup(c.id));
            EXPECT_FALSE(root.exists(c.node));
            break;
        }
        case Kind::kPowerIn:
            // Its state is never read; switching it also switches both USB host wake-ups.
            root.write(c.node, "1\n");
            // The USB nodes are created empty so that switching them can succeed.
            root.write(kUsb1, "");
            root.write(kUsb2, "");
            // Reading the power-input source's state always gives -1.
            EXPECT_EQ(-1, b.is_wakeup_active(c.id));
            EXPECT_EQ(0, b.activate_wakeup(c.id));
            EXPECT_EQ("1", root.read(c.node));
            EXPECT_EQ("enabled", root.read(kUsb1));
            EXPECT_EQ("enabled", root.read(kUsb2));
            EXPECT_EQ(0, b.clear_wakeup(c.id));
            EXPECT_EQ("0", root.read(c.node));
            EXPECT_EQ("disabled", root.read(kUsb1));
            EXPECT_EQ("disabled", root.read(kUsb2));
            // The USB results do not count; the power-input node's does.
            root.remove(kUsb1);
            // With usb1 gone, activation still returns 0, because only the power-input node's
            // write decides the result.
            EXPECT_EQ(0, b.activate_wakeup(c.id));
            root.remove(c.node);
            EXPECT_EQ(-1, b.activate_wakeup(c.id));
            break;
        case Kind::kNone:
            EXPECT_EQ(-1, b.is_wakeup_active(c.id));
            EXPECT_EQ(-1, b.activate_wakeup(c.id));
            EXPECT_EQ(-1, b.clear_wakeup(c.id));
            // An id with no node writes nothing at all: not even /sys gets created.
            EXPECT_FALSE(root.exists("/sys"));
            break;
    }
}

// Directory that holds most of Vega's wake-up nodes.
#define HWACTL "/sys/devices/platform/hwactl/"

// On Vega, ids 1 to 9 are hwactl nodes and 11 is the touchscreen's enabled/disabled node. Ids 0,
// 10, 12 and 13 have no node. Only 4, 5 and 7 report themselves supported.
INSTANTIATE_TEST_SUITE_P(
        Vega, Wakeup,
        testing::Values(WakeupCase{&kVega, 1, HWACTL "power_key", Kind::kDecimal, 0},
                        WakeupCase{&kVega, 2, HWACTL "rtc_alarm", Kind::kDecimal, 0},
                        WakeupCase{&kVega, 3, HWACTL "power_in", Kind::kPowerIn, 0},
                        WakeupCase{&kVega, 4, HWACTL "trig_left", Kind::kDecimal, 1},
                        WakeupCase{&kVega, 5, HWACTL "trig_right", Kind::kDecimal, 1},
                        WakeupCase{&kVega, 6, HWACTL "trig_pistol", Kind::kDecimal, 0},
                        WakeupCase{&kVega, 7, HWACTL "trig_front", Kind::kDecimal, 1},
                        WakeupCase{&kVega, 8, HWACTL "wifi_wakeup", Kind::kDecimal, 0},
                        WakeupCase{&kVega, 9, HWACTL "wwan_wakeup", Kind::kDecimal, 0},
                        WakeupCase{&kVega, 10, nullptr, Kind::kNone, 0},
                        WakeupCase{&kVega, 11,
                                   "/sys/bus/i2c/drivers/cyttsp5_i2c_adapter/4-0024/power/wakeup",
                                   Kind::kEnabledWord, 0},
                        WakeupCase{&kVega, 12, nullptr, Kind::kNone, 0},
                        WakeupCase{&kVega, 0, nullptr, Kind::kNone, 0},
                        WakeupCase{&kVega, 13, nullptr, Kind::kNone, 0}));

// On Lyra, only ids 6 and 7 have nodes, under /sys/kernel/wakeup, and both are supported.
INSTANTIATE_TEST_SUITE_P(
        Lyra, Wakeup,
        testing::Values(WakeupCase{&kLyra, 6, "/sys/kernel/wakeup/trig_back", Kind::kDecimal, 1},
                        WakeupCase{&kLyra, 7, "/sys/kernel/wakeup/trig_front", Kind::kDecimal, 1},
                        WakeupCase{&kLyra, 1, nullptr, Kind::kNone, 0},
                        WakeupCase{&kLyra, 3, nullptr, Kind::kNone, 0},
                        WakeupCase{&kLyra, 4, nullptr, Kind::kNone, 0},
                        WakeupCase{&kLyra, 5, nullptr, Kind::kNone, 0},
                        WakeupCase{&kLyra, 11, nullptr, Kind::kNone, 0}));

struct ReasonCase {
    const Board* board;
    const char* node;
};

class WakeupReason : public BoardControls, public testing::WithParamInterface<ReasonCase> {};

// The reason is read as an integer, and a trailing newline is accepted. When the node is missing,
// the call logs an error and returns -1.
TEST_P(WakeupReason, ReadsTheSourceIdOrFails) {
    const ReasonCase& c = GetParam();
    root.write(c.node, "7\n");
    EXPECT_EQ(7, c.board->get_wakeup_reason());
    EXPECT_FALSE(
            log.contains(ANDROID_LOG_ERROR, kTag, "get_wakeup_reason: error while sysfs_read_int"));
    root.remove(c.node);
    EXPECT_EQ(-1, c.board->get_wakeup_reason());
    EXPECT_TRUE(
            log.contains(ANDROID_LOG_ERROR, kTag, "get_wakeup_reason: error while sysfs_read_int"));
}

INSTANTIATE_TEST_SUITE_P(Boards, WakeupReason,
                         testing::Values(ReasonCase{&kVega, HWACTL "wakeup_reason"},
                                         ReasonCase{&kLyra, "/sys/kernel/wakeup/wakeup_reason"}));

// --- Trigger keys -----------------------------------------------------------------------

struct TriggerCase {
    // The board, the key code under test, and its enable node.
    const Board* board;
    int key;
    const char* node; // nullptr: not on this board
};

void PrintTo(const TriggerCase& c, std::ostream* os) {
    *os << c.board->name << " key " << c.key;
}

class Trigger : public BoardControls, public testing::WithParamInterface<TriggerCase> {};

// The trigger calls report success as 1 and failure as 0, unlike the wake-up calls' 0 and -1. Only
// get_trigger_state uses -1 when the node is missing.
TEST_P(Trigger, EnableNode) {
    const TriggerCase& c = GetParam();
    const Board& b = *c.board;
    if (c.node == nullptr) {
        EXPECT_EQ(0, b.is_trigger_available(c.key));
        EXPECT_EQ(0, b.set_trigger_state(c.key, 1));
        EXPECT_EQ(-1, b.get_trigger_state(c.key));
        EXPECT_FALSE(root.exists("/sys"));
        return;
    }
    EXPECT_EQ(1, b.is_trigger_available(c.key));
    root.write(c.node, "");
    EXPECT_EQ(1, b.set_trigger_state(c.key, 1));
    // The state is written as "1" with no newline.
    EXPECT_EQ("1", root.read(c.node));
    EXPECT_EQ(1, b.get_trigger_state(c.key));
    EXPECT_EQ(1, b.set_trigger_state(c.key, 0));
    EXPECT_EQ("0", root.read(c.node));
    EXPECT_EQ(0, b.get_trigger_state(c.key));
    root.remove(c.node);
    // With the node removed, set returns 0 and get returns -1.
    EXPECT_EQ(0, b.set_trigger_state(c.key, 1));
    EXPECT_EQ(-1, b.get_trigger_state(c.key));
}

// Vega maps keys 310, 311 and 315 to its left, right and front nodes and has no node for 314.
// Lyra's nodes are 314 (back) and 315 (front), and it has no node for 310 or 311.
INSTANTIATE_TEST_SUITE_P(Vega, Trigger,
                         testing::Values(TriggerCase{&kVega, 310, HWACTL "trigger_left"},
                                         TriggerCase{&kVega, 311, HWACTL "trigger_right"},
                                         TriggerCase{&kVega, 315, HWACTL "trigger_front"},
                                         TriggerCase{&kVega, 314, nullptr},
                                         TriggerCase{&kVega, 0, nullptr}));

INSTANTIATE_TEST_SUITE_P(
        Lyra, Trigger,
        testing::Values(TriggerCase{&kLyra, 314, "/sys/kernel/trigger/trigger_back"},
                        TriggerCase{&kLyra, 315, "/sys/kernel/trigger/trigger_front"},
                        TriggerCase{&kLyra, 310, nullptr}, TriggerCase{&kLyra, 311, nullptr}));

// --- Locks ------------------------------------------------------------------------------

struct LockCase {
    // The name becomes the test suffix; word is the function name that appears in the log
    // messages.
    const char* name;
    int (*lock)(int);
    int (*isLocked)();
    const char* node;
    const char* word;
};

class Lock : public BoardControls, public testing::WithParamInterface<LockCase> {
  protected:
    // Builds an expected log line such as "bsp_api: lock_touch +++".
    std::string message(const char* suffix) const {
        return std::string("bsp_api: ") + GetParam().word + suffix;
    }
};

// Lock writes "1\n" or "0\n", with the newline, unlike the wake-up and trigger writes. It returns
// 1 and logs exactly one "+++" and one "---" line per call.
TEST_P(Lock, WritesTheLockNode) {
    const LockCase& c = GetParam();
    root.write(c.node, "");
    EXPECT_EQ(1, c.lock(1));
    EXPECT_EQ("1\n", root.read(c.node));
    EXPECT_EQ(1, c.isLocked());
    EXPECT_EQ(1, c.lock(0));
    EXPECT_EQ("0\n", root.read(c.node));
    EXPECT_EQ(0, c.isLocked());
    EXPECT_THAT(log.lines(),
                testing::ElementsAre(cvtest::LogLine{ANDROID_LOG_DEBUG, kTag, message(" +++")},
                                     cvtest::LogLine{ANDROID_LOG_DEBUG, kTag, message(" ---")},
                                     cvtest::LogLine{ANDROID_LOG_DEBUG, kTag, message(" +++")},
                                     cvtest::LogLine{ANDROID_LOG_DEBUG, kTag, message(" ---")}));
}

// A missing node makes lock return 0 after logging "open file fail", with no "---" line, and the
// query reads unlocked.
TEST_P(Lock, FailuresAnswerZero) {
    const LockCase& c = GetParam();
    EXPECT_EQ(0, c.lock(1));
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kTag, message(" open file fail")));
    EXPECT_EQ(0, log.count(message(" ---")));
    EXPECT_EQ(0, c.isLocked());

    // Writes to /dev/full fail. The call still returns 0, but "---" is logged, so that closing
    // line follows any write attempt that reached an opened node.
    root.linkToDevFull(c.node);
    EXPECT_EQ(0, c.lock(1));
    EXPECT_EQ(1, log.count(message(" ---")));
}

// The query compares only the first two bytes with "1\n". "1\nxyz" reads as locked, while "1",
// "11\n" and " 1\n" read as unlocked.
TEST_P(Lock, QueryComparesOnlyTheBytesRead) {
    const LockCase& c = GetParam();
    const std::pair<const char*, int> contents[] = {
            {"1\n", 1}, {"1\nxyz", 1}, {"1", 0}, {"0\n", 0}, {"", 0}, {"11\n", 0}, {" 1\n", 0},
    };
    for (const auto& [content, locked] : contents) {
        root.write(c.node, content);
        EXPECT_EQ(locked, c.isLocked()) << '"' << content << '"';
    }
}

// The name generator uses each case's name, so the tests are called vega_touch, lyra_keyboard and
// so on.
INSTANTIATE_TEST_SUITE_P(
        Nodes, Lock,
        testing::Values(LockCase{"vega_touch", lock_touch_vega, is_touch_locked_vega,
                                 "/sys/devices/platform/omap/omap_i2c.4/i2c-4/4-0024/touch_lock",
                                 "lock_touch"},
                        LockCase{"vega_keyboard", lock_keyboard_vega, is_keyboard_locked_vega,
                                 "/sys/devices/platform/gpio-keys/lock", "lock_keyboard"},
                        LockCase{"lyra_touch", lock_touch_lyra, is_touch_locked_lyra,
                                 "/sys/devices/platform/omap/omap_i2c.3/i2c-3/3-0048/touch_lock",
                                 "lock_touch"},
                        LockCase{"lyra_keyboard", lock_keyboard_lyra, is_keyboard_locked_lyra,
                                 "/sys/devices/platform/omap/omap4-keypad/lock", "lock_keyboard"}),
        [](const testing::TestParamInfo<LockCase>& info) { return info.param.name; });

// --- Hardware variants ------------------------------------------------------------------

std::string factory(const cvtest::DeviceRoot& root, const char* key) {
    const std::string path = std::string(kFactory) + key;
    return root.exists(path) ? root.read(path) : "<none>";
}

// Variant 1 writes 0, 0, 5 and variant 2 writes 1, 3, 4 for gsm, gps and wifi. Each file is seeded
// with "x" first, so every file is shown to be rewritten on every pass.
TEST_F(BoardControls, VegaVariantsWriteTheirFactoryCodes) {
    struct {
        int variant;
        const char* gsm;
        const char* gps;
        const char* wifi;
        const char* word;
    } const cases[] = {{1, "0", "0", "5", "HARDWARE_VARIANT_VEGA_WIFI_DESC"},
                       {2, "1", "3", "4", "HARDWARE_VARIANT_VEGA_3G_DESC"}};
    for (const auto& c : cases) {
        for (const char* key : {"gsm_type", "gps_type", "wifi_type"})
            root.write(std::string(kFactory) + key, "x");
        EXPECT_EQ(0, set_hardware_variant_vega(c.variant));
        EXPECT_EQ(c.gsm, factory(root, "gsm_type"));
        EXPECT_EQ(c.gps, factory(root, "gps_type"));
        EXPECT_EQ(c.wifi, factory(root, "wifi_type"));
        EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kTag,
                                 std::string("set_hardware_variant_vega: Setting Hardware "
                                             "variant for ") +
                                         c.word));
    }
}

// Vega rejects variant 3 and logs an error. Lyra's setter returns -1 for variants 1 and 2 without
// logging anything. In every case, no factory file changes.
TEST_F(BoardControls, UnknownOrFixedVariantsWriteNothing) {
    for (const char* key : {"gsm_type", "gps_type", "wifi_type"})
        root.write(std::string(kFactory) + key, "7");

    EXPECT_EQ(-1, set_hardware_variant_vega(3));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kTag,
                             "set_hardware_variant_vega: Error! Unrecognized Hardware variant 3"));
    // Cleared so that the empty-log check covers only the Lyra calls.
    log.clear();
    EXPECT_EQ(-1, set_hardware_variant_lyra(1));
    EXPECT_EQ(-1, set_hardware_variant_lyra(2));
    EXPECT_TRUE(log.lines().empty());
    for (const char* key : {"gsm_type", "gps_type", "wifi_type"})
        EXPECT_EQ("7", factory(root, key)) << key;
}

// Expected text, return value and single log line for one board's variant description.
struct DescCase {
    const Board* board;
    int variant;
    const char* text;
    int result;
    int priority;
    const char* message;
};

void PrintTo(const DescCase& c, std::ostream* os) {
    *os << c.board->name << " variant " << c.variant;
}

class VariantDesc : public BoardControls, public testing::WithParamInterface<DescCase> {};

// The buffer is pre-filled with '#' to show how far the copy reaches: the text, zero padding up to
// len 30, and nothing written at index 30. An unknown variant still copies "Unknown variant" but
// returns -1.
TEST_P(VariantDesc, CopiesTheDescription) {
    const DescCase& c = GetParam();
    char buffer[40];
    memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(c.result, c.board->get_hardware_variant_desc(c.variant, buffer, 30));
    EXPECT_STREQ(c.text, buffer);
    EXPECT_EQ('\0', buffer[29]); // zero-padded to len
    EXPECT_EQ('#', buffer[30]);
    // Each call logs exactly one line, at debug level on success and at error level otherwise.
    EXPECT_THAT(log.lines(), testing::ElementsAre(cvtest::LogLine{c.priority, kTag, c.message}));
}

INSTANTIATE_TEST_SUITE_P(
        Boards, VariantDesc,
        testing::Values(
                DescCase{&kVega, 1, "#1 Wi-Fi Only", 0, ANDROID_LOG_DEBUG,
                         "get_hardware_variant_desc_vega: HARDWARE_VARIANT_VEGA_WIFI_DESC"},
                DescCase{&kVega, 2, "#2 3G", 0, ANDROID_LOG_DEBUG,
                         "get_hardware_variant_desc_vega: HARDWARE_VARIANT_VEGA_3G_DESC"},
                DescCase{&kVega, 0, "Unknown variant", -1, ANDROID_LOG_ERROR,
                         "get_hardware_variant_desc_vega: Error! Unrecognized Hardware variant 0"},
                DescCase{&kLyra, 1, "#1 Quarzo 2", 0, ANDROID_LOG_DEBUG,
                         "get_hardware_variant_desc_lyra: HARDWARE_VARIANT_LYRA_QZ2"},
                DescCase{&kLyra, 2, "#2 Ferrox", 0, ANDROID_LOG_DEBUG,
                         "get_hardware_variant_desc_lyra: HARDWARE_VARIANT_LYRA_FERROX"},
                DescCase{
                        &kLyra, 3, "Unknown variant", -1, ANDROID_LOG_ERROR,
                        "get_hardware_variant_desc_lyra: Error! Unrecognized Hardware variant 3"}));

TEST_F(BoardControls, DescriptionCopyIsBoundedByLen) {
    char buffer[20];
    memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(0, get_hardware_variant_desc_vega(1, buffer, 5));
    // With len 5, the copy of "#1 Wi-Fi Only" is cut at 5 characters and gets no terminator.
    EXPECT_EQ("#1 Wi#", std::string(buffer, 6)); // no terminator when the text fills len

    memset(buffer, '#', sizeof(buffer));
    // A len of 0 writes nothing. A negative len with an unknown variant returns -1 and also writes
    // nothing.
    EXPECT_EQ(0, get_hardware_variant_desc_lyra(2, buffer, 0));
    EXPECT_EQ(-1, get_hardware_variant_desc_lyra(9, buffer, -1));
    EXPECT_EQ(std::string(sizeof(buffer), '#'), std::string(buffer, sizeof(buffer)));
}

// Both boards report two variants. get_hardware_variants fills ids 1 and 2 and takes each text
// through the shared get_hardware_variant_desc pointer, so the texts follow whichever function
// that pointer holds.
TEST_F(BoardControls, VariantListTakesDescriptionsThroughThePointerObject) {
    struct {
        const Board* board;
        const char* first;
        const char* second;
    } const cases[] = {{&kVega, "#1 Wi-Fi Only", "#2 3G"}, {&kLyra, "#1 Quarzo 2", "#2 Ferrox"}};
    // The load-time choice is saved here and restored after the loop, so later tests see the
    // pointer unchanged.
    const auto chosen = get_hardware_variant_desc;
    for (const auto& c : cases) {
        EXPECT_EQ(2, c.board->get_hardware_variant_number());
        // Points the shared pointer object at this board's description function.
        get_hardware_variant_desc = c.board->get_hardware_variant_desc;
        int ids[2] = {};
        char first[32] = {};
        char second[32] = {};
        char* texts[] = {first, second};
        // Listed through the other board's function: the pointer object decides the texts.
        const Board& other = c.board == &kVega ? kLyra : kVega;
        // The other board's list function returns 0 and fills the texts from this board's
        // descriptions.
        EXPECT_EQ(0, other.get_hardware_variants(ids, texts, 31));
        EXPECT_THAT(ids, testing::ElementsAre(1, 2));
        EXPECT_STREQ(c.first, first);
        EXPECT_STREQ(c.second, second);
    }
    get_hardware_variant_desc = chosen;
}

} // namespace
