// Stand-in for the vendor radio layer that hosts the modem power adaptation (test code, never
// staged). It defines what the adaptation imports (RILTrace, getConfigurationStr,
// getConfigurationInt, GetTickCount, msleep), keeping traces as level and text and sleeping on
// the platform clock, and calls the adaptation as the vendor layer does: through its wrappers
// and from its control thread, which starts it with the layer's shutdown callback.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cvtest/job_thread.h"

namespace cvtest {

struct RilTrace {
    unsigned level;
    std::string text;
    bool operator==(const RilTrace& o) const { return level == o.level && text == o.text; }
};
std::ostream& operator<<(std::ostream& os, const RilTrace& trace);

// Told about every sleep of the layer: before the clock moves on, and after.
class SleepListener {
  public:
    virtual ~SleepListener() = default;
    virtual void beforeSleep() = 0;
    virtual void afterSleep() = 0;
};

// One run of the layer's shutdown callback.
struct ShutdownRun {
    int argument;
    pthread_t thread;
};

class RadioLayer {
  public:
    // The layer's defaults: CommandPort "/dev/ttyUSB2", PowerUpPolling 1 s,
    // ConfigureSDPORTDelay 4500 ms.
    static constexpr char kDefaultCommandPort[] = "/dev/ttyUSB2";
    // Sent by the shutdown callback before it powers the modem off.
    static constexpr char kSwitchOffCommand[] = "AT+CPWROFF";

    // The one layer of the process (what it defines are plain C functions).
    static RadioLayer& get();
    ~RadioLayer();

    std::vector<RilTrace> traces() const;
    // The texts traced at `level`, in order.
    std::vector<std::string> texts(unsigned level) const;
    void clearTraces();

    // Configuration; nullopt leaves CommandPort without a value (a null text).
    void setCommandPort(std::optional<std::string> port);
    void setPowerUpPolling(int seconds);
    void setConfigureSdportDelay(int ms);
    // The CommandPort text as the layer hands it out; "" when it has none.
    std::string commandPort() const;
    // Every sleep so far, in ms.
    std::vector<unsigned> sleeps() const;
    void clearSleeps();
    void setSleepListener(SleepListener* listener);

    // The wrappers. Power-on first powers off a modem that is on; power-off first switches the
    // voice path and the antenna supply off when they are on; those two call only on a change.
    void powerOn();
    void powerOff();
    void setVoicePath(bool on);
    void setGpsAntenna(bool on);

    // Starts the control thread, which starts the adaptation with the shutdown callback
    // (RHA_InitEx), and waits for that.
    void start();
    // Runs `job` on the control thread and waits for it.
    void runOnControlThread(const std::function<void()>& job);
    pthread_t controlThread() const;

    // What the shutdown callback did: the AT commands sent, its runs.
    std::vector<std::string> atCommands() const;
    std::vector<ShutdownRun> shutdownRuns() const;
    // Waits until the callback has run `count` times in all; false when `timeout` passes.
    bool waitForShutdowns(size_t count, std::chrono::milliseconds timeout) const;

    // Entry points of the C functions the layer defines.
    void trace(unsigned level, const char* text);
    const char* configurationText(int id) const;
    int configurationNumber(int id) const;
    void sleep(unsigned ms);

  private:
    RadioLayer() = default;
    static void onShutdown(int argument);
    void shutdown(int argument);

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    // guarded by mMutex
    std::vector<RilTrace> mTraces;
    std::optional<std::string> mCommandPort = std::string(kDefaultCommandPort);
    int mPowerUpPolling = 1;
    int mConfigureSdportDelay = 4500;
    std::vector<unsigned> mSleeps;
    SleepListener* mListener = nullptr;
    std::vector<std::string> mAtCommands;
    std::vector<ShutdownRun> mShutdowns;

    // One power operation at a time (control thread, shutdown callback); the wrappers nest.
    std::recursive_mutex mPowerMutex;
    bool mVoiceOn = false;   // guarded by mPowerMutex
    bool mAntennaOn = false; // guarded by mPowerMutex

    std::unique_ptr<JobThread> mControl; // made by start()
};

} // namespace cvtest
