// The two instances of the emulated LED engine and their exported objects.
#include "emulated_led.h"

#include <iterator>
#include <type_traits>

#include "emulated_led_engine.h"

using devicelib::EmulatedLedConfig;
using devicelib::EmulatedLedEngine;
using devicelib::LedNode;

extern "C" {

// The engine reads each base path through a pointer on every node write, so a new value assigned
// to these exported objects takes effect on the next LED write.
const char* LED_PATH = "/sys";
const char* LED_PATH_LYRA = "/sys";

// The vega instance's state: its engine allocates the three arrays, one entry per LED, on its
// first blink or set. It holds blinking_lock while it changes a flag or a thread handle.
pthread_mutex_t blinking_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_t* blink_threads = nullptr;
int* active_blinking_leds = nullptr;
pthread_cond_t* blinking_led_cond = nullptr;

// The same state for the lyra instance, with four entries in each array once allocated.
pthread_mutex_t blinking_lock_lyra = PTHREAD_MUTEX_INITIALIZER;
pthread_t* blink_threads_lyra = nullptr;
int* active_blinking_leds_lyra = nullptr;
pthread_cond_t* blinking_led_cond_lyra = nullptr;

} // extern "C"

namespace {

// vega: the glow-mark light only.
constexpr LedNode kVegaNodes[] = {
        {0, "devices/platform/hwactl/glowmark_en"},
};

// lyra: LED 2 has no light.
constexpr LedNode kLyraNodes[] = {
        {1, "devices/platform/leds-gpio/leds/glowmark/brightness"},
        {0, "devices/platform/leds-gpio/leds/laser-green/brightness"},
        {3, "devices/platform/leds-gpio/leds/laser-red/brightness"},
};

constexpr EmulatedLedConfig kVega = {
        "emulatedLED",
        "blink_function",
        1,
        &LED_PATH,
        kVegaNodes,
        std::size(kVegaNodes),
        "1\n",
        "0\n",
        &blinking_lock,
        &blink_threads,
        &active_blinking_leds,
        &blinking_led_cond,
};

// LED 2 passes the id checks but has no node row, so a set or blink of it writes nothing and
// returns 0.
constexpr EmulatedLedConfig kLyra = {
        "emulatedLED_lyra",
        "blink_function_lyra",
        4,
        &LED_PATH_LYRA,
        kLyraNodes,
        std::size(kLyraNodes),
        "255\n",
        "0\n",
        &blinking_lock_lyra,
        &blink_threads_lyra,
        &active_blinking_leds_lyra,
        &blinking_led_cond_lyra,
};

// Each ledCount must fit mDeadlines, which has kMaxLeds entries and is indexed by LED id.
static_assert(kVega.ledCount <= EmulatedLedEngine::kMaxLeds &&
              kLyra.ledCount <= EmulatedLedEngine::kMaxLeds);
// Never destroyed: their threads may still run while the process exits.
static_assert(std::is_trivially_destructible_v<EmulatedLedEngine>);

// Each exported function forwards to one of these two. They share no state, so the instances blink
// independently.
EmulatedLedEngine gVega(kVega);
EmulatedLedEngine gLyra(kLyra);

} // namespace

extern "C" {

int native_emulated_blink_led(int id, int count, int on_ms, int off_ms, int colour) {
    return gVega.blink(id, count, on_ms, off_ms, colour);
}

int native_emulated_set_led(int id, int colour) {
    return gVega.set(id, colour);
}

int native_emulated_blink_led_lyra(int id, int count, int on_ms, int off_ms, int colour) {
    return gLyra.blink(id, count, on_ms, off_ms, colour);
}

int native_emulated_set_led_lyra(int id, int colour) {
    return gLyra.set(id, colour);
}

} // extern "C"
