// The emulated LED engine, both instances, in real time: every node is a FIFO whose lines are
// stamped as they arrive. Times are checked only as lower bounds with some slack.
#include <stdlib.h>

#include <atomic>
#include <climits>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cvtest/device_root.h"
#include "cvtest/fifo_recorder.h"
#include "cvtest/log_capture.h"
#include "emulated_led.h"

namespace {

using namespace std::chrono_literals;
using Clock = cvtest::FifoRecorder::Clock;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr auto kSlack = 10ms;
constexpr auto kPatience = 3000ms;

constexpr char kVegaTag[] = "emulatedLED";
constexpr char kLyraTag[] = "emulatedLED_lyra";
constexpr char kGlowMark[] = "/sys/devices/platform/hwactl/glowmark_en";
constexpr char kLyraGreen[] = "/sys/devices/platform/leds-gpio/leds/laser-green/brightness";
constexpr char kLyraGlow[] = "/sys/devices/platform/leds-gpio/leds/glowmark/brightness";
constexpr char kLyraRed[] = "/sys/devices/platform/leds-gpio/leds/laser-red/brightness";

// Blink threads may log after a test's last line; this capture outlives them.
cvtest::LogCapture& engineLog() {
    static cvtest::LogCapture* const capture = new cvtest::LogCapture;
    return *capture;
}

struct Instance {
    const char* tag;
    const char* blinkName;
    int (*blink)(int, int, int, int, int);
    int (*set)(int, int);
};

const Instance kVega{kVegaTag, "blink_function", native_emulated_blink_led,
                     native_emulated_set_led};
const Instance kLyra{kLyraTag, "blink_function_lyra", native_emulated_blink_led_lyra,
                     native_emulated_set_led_lyra};

// One light of an instance.
struct Light {
    const char* name;
    const Instance* instance;
    int id;
    const char* node;
    const char* on;
};

const Light kLights[] = {
        {"vega_glow_mark", &kVega, 0, kGlowMark, "1"},
        {"lyra_green", &kLyra, 0, kLyraGreen, "255"},
        {"lyra_glow_mark", &kLyra, 1, kLyraGlow, "255"},
        {"lyra_red", &kLyra, 3, kLyraRed, "255"},
};

class EmulatedLed : public testing::Test {
  protected:
    EmulatedLed() { engineLog().clear(); }

    // Leaves no deadline pending and every light off, so that no time-out fires while the
    // process exits (the platform's device root is gone by then).
    void TearDown() override {
        for (int id : {0, 1, 2, 3})
            native_emulated_blink_led_lyra(id, -1, 20, 20, 0);
        native_emulated_blink_led(0, -1, 20, 20, 0);
    }

    std::unique_ptr<cvtest::FifoRecorder> record(const char* node) {
        root.makeFifo(node);
        return std::make_unique<cvtest::FifoRecorder>(root, node);
    }

    bool logged(int priority, const char* tag, const std::string& text) const {
        return engineLog().contains(priority, tag, text);
    }

    cvtest::DeviceRoot root;
};

// --- Refused requests -------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    const Instance* instance;
    bool blink;
    int id, count, on, off;
    int result;
    const char* message;
};

class Refusal : public EmulatedLed, public testing::WithParamInterface<RefusalCase> {};

constexpr char kBadArgs[] = ">>blink_led returned with error due to wrong id|ON < 20|OFF < 20";
constexpr char kBadCount[] = ">>blink_led count param is negative and not -1 returning with error";
constexpr char kBadSet[] = ">>set_led returned with error due to wrong id";

TEST_P(Refusal, ChangesNothing) {
    const RefusalCase& c = GetParam();
    std::vector<std::unique_ptr<cvtest::FifoRecorder>> nodes;
    for (const char* node : {kGlowMark, kLyraGreen, kLyraGlow, kLyraRed})
        nodes.push_back(record(node));

    const int result =
            c.blink ? c.instance->blink(c.id, c.count, c.on, c.off, 1) : c.instance->set(c.id, 1);
    EXPECT_EQ(c.result, result);
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, c.instance->tag, c.message));
    for (const auto& node : nodes)
        EXPECT_THAT(node->texts(), testing::IsEmpty());
    EXPECT_EQ(0, engineLog().count("set_led_mode requested id " + std::to_string(c.id) +
                                   ", blink 1, count " + std::to_string(c.count) + ", ONms " +
                                   std::to_string(c.on) + ", OFFms " + std::to_string(c.off) +
                                   ", colorARGB 0x1"));
}

INSTANTIATE_TEST_SUITE_P(
        Arguments, Refusal,
        testing::Values(
                RefusalCase{"vega_id1", &kVega, true, 1, 3, 100, 100, -19, kBadArgs},
                RefusalCase{"vega_id_negative", &kVega, true, -1, 3, 100, 100, -19, kBadArgs},
                RefusalCase{"on19", &kVega, true, 0, 3, 19, 100, -19, kBadArgs},
                RefusalCase{"off19", &kVega, true, 0, 3, 100, 19, -19, kBadArgs},
                RefusalCase{"count0", &kVega, true, 0, 0, 100, 100, -22, kBadCount},
                RefusalCase{"count_minus2", &kVega, true, 0, -2, 100, 100, -22, kBadCount},
                RefusalCase{"lyra_id4", &kLyra, true, 4, 5, 100, 100, -19, kBadArgs},
                RefusalCase{"lyra_id_negative", &kLyra, true, -1, 5, 100, 100, -19, kBadArgs},
                RefusalCase{"lyra_count_minus5", &kLyra, true, 2, -5, 20, 20, -22, kBadCount},
                RefusalCase{"vega_set_id1", &kVega, false, 1, 0, 0, 0, -19, kBadSet},
                RefusalCase{"lyra_set_id4", &kLyra, false, 4, 0, 0, 0, -19, kBadSet}),
        [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// --- Timed blinking ---------------------------------------------------------------------

class TimedBlink : public EmulatedLed, public testing::WithParamInterface<Light> {};

// Count 3, 60 ms on, 400 ms off: three on-phases ending off at 980 ms; at 1380 ms the time-out
// thread switches the light off again and collects the finished thread.
// Each phase starts when the previous one has ended, so phases drift later on a busy machine,
// while the deadline does not: the long off-phase keeps the last on-phase clear of it. A line
// is stamped when the recorder reads it, never before it was written, so each line is checked
// against the time of the request rather than against the line before it.
TEST_P(TimedBlink, CountPhasesThenTimeOut) {
    const Light& light = GetParam();
    const Instance& led = *light.instance;
    const auto node = record(light.node);
    const std::string on = light.on;

    const Clock::time_point start = Clock::now();
    ASSERT_EQ(0, led.blink(light.id, 3, 60, 400, 1));
    ASSERT_TRUE(node->waitForLines(7, kPatience)) << testing::PrintToString(node->texts());
    const std::vector<cvtest::FifoRecorder::Line> lines = node->lines();
    std::vector<std::string> texts;
    for (const auto& line : lines)
        texts.push_back(line.text);
    EXPECT_THAT(texts, ElementsAre(on, "0", on, "0", on, "0", "0"));

    const std::chrono::milliseconds earliest[] = {0ms, 60ms, 460ms, 520ms, 920ms, 980ms, 1380ms};
    for (size_t i = 1; i < std::size(earliest); ++i)
        EXPECT_GE(lines[i].at - start, earliest[i] - kSlack) << "line " << i;

    const std::string id = std::to_string(light.id);
    EXPECT_EQ(3, engineLog().count(std::string(led.blinkName) + " for led " + id +
                                   " going to sleep for ON ms 60"));
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, led.tag,
                       std::string(led.blinkName) + " " + id + " now break"));
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, led.tag,
                       std::string(led.blinkName) + " " + id + " finished"));
    const std::string collected = "set_led_mode " + id + " stopping current running thread";
    EXPECT_EQ(1, engineLog().count(collected));

    // Collected: the next request finds no thread to stop.
    EXPECT_EQ(0, led.set(light.id, 0));
    EXPECT_EQ(1, engineLog().count(collected));
}

INSTANTIATE_TEST_SUITE_P(Lights, TimedBlink, testing::ValuesIn(kLights),
                         [](const testing::TestParamInfo<Light>& info) { return info.param.name; });

class EndlessBlink : public EmulatedLed, public testing::WithParamInterface<Light> {};

// Count -1 blinks until a set with colour 0; a set with a colour leaves it blinking.
TEST_P(EndlessBlink, RunsUntilSetOff) {
    const Light& light = GetParam();
    const Instance& led = *light.instance;
    const auto node = record(light.node);
    const std::string on = light.on;

    ASSERT_EQ(0, led.blink(light.id, -1, 20, 20, 1));
    EXPECT_TRUE(
            logged(ANDROID_LOG_DEBUG, led.tag, ">>blink_led count -1 to the infinity and beyond"));
    ASSERT_TRUE(node->waitForLines(5, kPatience));

    EXPECT_EQ(0, led.set(light.id, 1));
    const size_t afterSet = node->lines().size();
    ASSERT_TRUE(node->waitForLines(afterSet + 4, kPatience)) << "stopped blinking";

    const std::string stopped =
            "set_led_mode " + std::to_string(light.id) + " stopping current running thread";
    EXPECT_EQ(0, engineLog().count(stopped));
    EXPECT_EQ(0, led.set(light.id, 0));
    EXPECT_EQ(1, engineLog().count(stopped));

    const std::vector<std::string> texts = node->texts();
    EXPECT_EQ(on, texts.front());
    EXPECT_EQ("0", texts.back());
}

INSTANTIATE_TEST_SUITE_P(Lights, EndlessBlink, testing::Values(kLights[0], kLights[3]),
                         [](const testing::TestParamInfo<Light>& info) { return info.param.name; });

// --- Deadlines --------------------------------------------------------------------------

TEST_F(EmulatedLed, PendingBlinkRefusesShorterAndIsReplacedByLonger) {
    const auto node = record(kGlowMark);
    constexpr char kShorter[] = ">>blink_led timeout is set & desired timeout is < current";
    constexpr char kReplaced[] = "set_led_mode 0 an existing thread is blinking, stopping it";

    ASSERT_EQ(0, native_emulated_blink_led(0, 10, 500, 500, 1)); // ends in 10 s
    EXPECT_EQ(-16, native_emulated_blink_led(0, 1, 100, 100, 1));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, kVegaTag, kShorter));
    EXPECT_EQ(0, engineLog().count(kReplaced));

    EXPECT_EQ(0, native_emulated_blink_led(0, 20, 500, 500, 1)); // 20 s
    EXPECT_EQ(1, engineLog().count(kReplaced));
    EXPECT_EQ(-16, native_emulated_blink_led(0, 15, 500, 500, 1));

    // A set stops the blink but keeps the deadline; an endless blink clears it.
    EXPECT_EQ(0, native_emulated_set_led(0, 0));
    EXPECT_EQ(-16, native_emulated_blink_led(0, 1, 100, 100, 1));
    EXPECT_EQ(0, native_emulated_blink_led(0, -1, 100, 100, 1));
    EXPECT_EQ(0, native_emulated_blink_led(0, 1, 20, 20, 1));
    EXPECT_EQ(3, engineLog().count(kShorter));
    EXPECT_EQ(0, native_emulated_set_led(0, 0));
    EXPECT_EQ("1", node->texts().front());
}

TEST_F(EmulatedLed, HugeSpanDoesNotOverflow) {
    const auto node = record(kGlowMark);
    ASSERT_EQ(0, native_emulated_blink_led(0, INT_MAX, INT_MAX, INT_MAX, 1));
    // Its deadline lies far beyond any other blink's.
    EXPECT_EQ(-16, native_emulated_blink_led(0, INT_MAX, INT_MAX, INT_MAX - 1, 1));
    EXPECT_EQ(-16, native_emulated_blink_led(0, 1000000, 1000000, 1000000, 1));
    EXPECT_EQ(0, native_emulated_blink_led(0, INT_MAX, INT_MAX, INT_MAX, 1));
    EXPECT_EQ(0, native_emulated_set_led(0, 0));
    EXPECT_EQ("0", node->texts().back());
}

// A set with colour 0 switches the light off at once; the old deadline still fires later.
TEST_F(EmulatedLed, SetOffDuringTimedBlinkThenTimeOutSwitchesOffAgain) {
    const auto node = record(kLyraRed);
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(0, native_emulated_blink_led_lyra(3, 2, 100, 100, 1)); // deadline at 400 ms
    ASSERT_TRUE(node->waitForLines(1, kPatience));
    EXPECT_EQ(0, native_emulated_set_led_lyra(3, 0));
    const std::vector<std::string> atSet = node->texts();
    EXPECT_EQ("0", atSet.back());

    ASSERT_TRUE(node->waitForLines(atSet.size() + 1, kPatience));
    const std::vector<cvtest::FifoRecorder::Line> lines = node->lines();
    EXPECT_EQ(atSet.size() + 1, lines.size());
    EXPECT_EQ("0", lines.back().text);
    EXPECT_GE(lines.back().at - start, 400ms - kSlack);
}

// lyra: the time-out thread serves the earliest deadline first, whatever the LED order. Each
// blink ends 400 ms before its deadline, clear of drift on a busy machine.
TEST_F(EmulatedLed, LyraTimeOutsFireInDeadlineOrder) {
    const auto red = record(kLyraRed);
    const auto green = record(kLyraGreen);
    ASSERT_EQ(0, native_emulated_blink_led_lyra(3, 2, 40, 400, 1)); // 880 ms
    ASSERT_EQ(0, native_emulated_blink_led_lyra(0, 1, 40, 400, 1)); // 440 ms
    ASSERT_TRUE(red->waitForLines(5, kPatience));
    ASSERT_TRUE(green->waitForLines(3, kPatience));
    EXPECT_THAT(red->texts(), ElementsAre("255", "0", "255", "0", "0"));
    EXPECT_THAT(green->texts(), ElementsAre("255", "0", "0"));
    EXPECT_LT(green->lines().back().at, red->lines().back().at);
}

// --- Lights and nodes -------------------------------------------------------------------

TEST_F(EmulatedLed, LyraSetDrivesOnlyItsOwnNode) {
    const auto green = record(kLyraGreen);
    const auto glow = record(kLyraGlow);
    const auto red = record(kLyraRed);
    for (int id : {0, 1, 2, 3})
        EXPECT_EQ(0, native_emulated_set_led_lyra(id, 0xFF0000));
    EXPECT_EQ(0, native_emulated_set_led_lyra(1, 0));
    EXPECT_THAT(green->texts(), ElementsAre("255"));
    EXPECT_THAT(glow->texts(), ElementsAre("255", "0"));
    EXPECT_THAT(red->texts(), ElementsAre("255"));
}

TEST_F(EmulatedLed, LyraLed2BlinksWithoutALight) {
    const auto green = record(kLyraGreen);
    const auto glow = record(kLyraGlow);
    const auto red = record(kLyraRed);
    EXPECT_EQ(0, blink_led_lyra(2, -1, 20, 20, 1));
    // LED 0 blinks alongside as a witness: once it has shown whole phases, so has LED 2.
    EXPECT_EQ(0, blink_led_lyra(0, -1, 20, 20, 1));
    ASSERT_TRUE(green->waitForLines(4, kPatience));
    EXPECT_EQ(0, set_led_lyra(0, 0));
    EXPECT_EQ(0, set_led_lyra(2, 0)); // joins the blink thread
    EXPECT_GE(engineLog().count("blink_function_lyra for led 2 going to sleep for ON ms 20"), 1);
    EXPECT_GE(engineLog().count("blink_function_lyra for led 2 going to sleep for OFF ms 20"), 1);
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, kLyraTag, "blink_function_lyra 2 finished"));

    EXPECT_EQ(0, blink_led_lyra(2, 5, 100, 100, 1));
    EXPECT_EQ(0, set_led_lyra(2, 0));
    EXPECT_THAT(glow->texts(), testing::IsEmpty());
    EXPECT_THAT(red->texts(), testing::IsEmpty());
}

TEST_F(EmulatedLed, UnwritableNodeAnswersMinusOne) {
    // No node at all, then a node whose writes fail.
    EXPECT_EQ(-1, native_emulated_set_led(0, 1));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, kVegaTag,
                       "write_int_led error devices/platform/hwactl/glowmark_en"));
    root.linkToDevFull(kGlowMark);
    EXPECT_EQ(-1, native_emulated_blink_led(0, -1, 20, 20, 1));
    EXPECT_EQ(-1, native_emulated_set_led(0, 0));
    // The blink thread's own failed writes may add to these.
    EXPECT_GE(engineLog().count("write_int_led error devices/platform/hwactl/glowmark_en"), 3);

    EXPECT_EQ(-1, native_emulated_set_led_lyra(0, 1));
    EXPECT_TRUE(
            logged(ANDROID_LOG_ERROR, kLyraTag,
                   "write_int_led error devices/platform/leds-gpio/leds/laser-green/brightness"));
    EXPECT_EQ(0, native_emulated_set_led_lyra(2, 1));
}

TEST_F(EmulatedLed, RequestsAreLoggedWithTheirArguments) {
    root.write(kGlowMark, "");
    EXPECT_EQ(0, native_emulated_set_led(0, static_cast<int>(0xFF00FF00u)));
    EXPECT_EQ(0, native_emulated_blink_led(0, -1, 25, 30, 0)); // colour 0: no thread, light off
    EXPECT_EQ("0\n", root.read(kGlowMark));
    const std::vector<cvtest::LogLine> expected = {
            {ANDROID_LOG_DEBUG, kVegaTag, ">>set_led id 0, colorARGB 0xFF00FF00"},
            {ANDROID_LOG_DEBUG, kVegaTag,
             "set_led_mode requested id 0, blink 0, count 0, ONms 0, OFFms 0, colorARGB "
             "0xFF00FF00"},
            {ANDROID_LOG_DEBUG, kVegaTag, "set_led_mode 0 requested ON"},
            {ANDROID_LOG_DEBUG, kVegaTag,
             ">>blink_led id 0, count -1, ONms 25, OFFms 30, colorARGB 0x0"},
            {ANDROID_LOG_DEBUG, kVegaTag, ">>blink_led count -1 to the infinity and beyond"},
            {ANDROID_LOG_DEBUG, kVegaTag,
             "set_led_mode requested id 0, blink 1, count -1, ONms 25, OFFms 30, colorARGB 0x0"},
            {ANDROID_LOG_DEBUG, kVegaTag, "set_led_mode 0 requested OFF"},
    };
    EXPECT_THAT(engineLog().lines(), ElementsAreArray(expected));
}

// Several callers for a few hundred requests each, on both instances: every request is
// answered, and once all lights are set off every node reads off.
TEST_F(EmulatedLed, ConcurrentRequestsEndWithoutDeadlock) {
    for (const char* node : {kGlowMark, kLyraGreen, kLyraGlow, kLyraRed})
        root.write(node, "");
    std::atomic<int> unexpected{0};
    std::vector<std::thread> callers;
    for (unsigned t = 0; t < 6; ++t) {
        callers.emplace_back([t, &unexpected] {
            unsigned seed = t;
            for (int i = 0; i < 150; ++i) {
                const int id = rand_r(&seed) % 4;
                const int phase = 20 + rand_r(&seed) % 20;
                int result = 0;
                switch (rand_r(&seed) % 5) {
                    case 0:
                        result = native_emulated_set_led_lyra(id, rand_r(&seed) % 2);
                        break;
                    case 1:
                        result = native_emulated_blink_led_lyra(id, -1, phase, phase, 1);
                        break;
                    case 2:
                        result = native_emulated_blink_led_lyra(id, 1 + id % 3, phase, 20, 1);
                        break;
                    case 3:
                        result = native_emulated_blink_led(0, 1 + id, 20, phase, 1);
                        break;
                    case 4:
                        result = native_emulated_set_led(0, id % 2);
                        break;
                }
                if (result != 0 && result != -16) ++unexpected;
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(0, unexpected.load());

    // An endless blink clears the LED's pending deadline, so that no time-out rewrites a node
    // while it is read; the set then stops the blink and switches the light off.
    for (int id : {0, 1, 2, 3}) {
        EXPECT_EQ(0, native_emulated_blink_led_lyra(id, -1, 20, 20, 1));
        EXPECT_EQ(0, native_emulated_set_led_lyra(id, 0));
    }
    EXPECT_EQ(0, native_emulated_blink_led(0, -1, 20, 20, 1));
    EXPECT_EQ(0, native_emulated_set_led(0, 0));
    for (const char* node : {kGlowMark, kLyraGreen, kLyraGlow, kLyraRed})
        EXPECT_EQ("0\n", root.read(node)) << node;
}

} // namespace
