// The emulated LED blink engine: one implementation, instantiated per board with its data.
#pragma once

#include <pthread.h>
#include <stddef.h>

#include <mutex>

#include "led_time.h"

namespace devicelib {

// A light of the instance: its LED index and its node, relative to the instance's base path.
struct LedNode {
    int led;
    const char* node;
};

// What differs between the instances; the pointers lead to the instance's exported objects.
struct EmulatedLedConfig {
    const char* tag;       // log tag
    const char* blinkName; // the blink thread's name in its messages
    int ledCount;
    const char* const* basePath;
    const LedNode* nodes;
    size_t nodeCount;
    const char* onText;
    const char* offText;
    pthread_mutex_t* blinkLock;
    pthread_t** threads;
    int** active;
    pthread_cond_t** conds;
};

// Lock order: mTimeoutLock, then the blink lock. Nothing is ever destroyed: the time-out
// thread lives as long as the process, and blink threads may still run at exit.
class EmulatedLedEngine {
  public:
    static constexpr int kMaxLeds = 4;

    explicit constexpr EmulatedLedEngine(const EmulatedLedConfig& config) : mConfig(config) {}

    int blink(int id, int count, int onMs, int offMs, int colour);
    int set(int id, int colour);

  private:
    struct BlinkParams {
        EmulatedLedEngine* engine;
        int on;
        int off;
        int count;
        int id;
    };

    bool validId(int id) const { return id >= 0 && id < mConfig.ledCount; }
    int& activeFlag(int id) { return (*mConfig.active)[id]; }
    pthread_t& blinkThread(int id) { return (*mConfig.threads)[id]; }
    pthread_cond_t* wakeCond(int id) { return &(*mConfig.conds)[id]; }

    void initOnce();
    void init();
    int set_led_mode(int id, int blink, int count, int on, int off, int colour);
    int write_int_led(int id, int value);
    void stop_blink_thread(int id);
    void waitPhaseLocked(int id, int ms);
    void runBlink(const BlinkParams& params);
    void runTimeouts();
    int earliestDeadlineLocked() const;
    static void* blink_function(void* arg);
    static void* led_timeout_thread(void* arg);

    // set in ctor, never change
    const EmulatedLedConfig mConfig;
    std::once_flag mInitOnce;

    // the condition is made monotonic by init()
    pthread_mutex_t mTimeoutLock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t mTimeoutCond = PTHREAD_COND_INITIALIZER;

    // guarded by mTimeoutLock
    LedTime mDeadlines[kMaxLeds];
};

} // namespace devicelib
