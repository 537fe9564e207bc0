#include "cvtest/radio_layer.h"

#include <stdarg.h>
#include <stdio.h>

#include <ostream>

#include "cv/clock.h"
#include "cv/export.h"
#include "radio_layer.h"
#include "rha.h"

namespace cvtest {

namespace {
// The pause between powering off a modem that was already on and powering it on again.
constexpr unsigned kModuleRestartDelayMs = 1000;
} // namespace

std::ostream& operator<<(std::ostream& os, const RilTrace& trace) {
    return os << '{' << trace.level << ", \"" << trace.text << "\"}";
}

RadioLayer& RadioLayer::get() {
    // A function-local static, built once on first use; every C entry point reaches this single
    // instance.
    static RadioLayer layer;
    return layer;
}

RadioLayer::~RadioLayer() = default;

std::vector<RilTrace> RadioLayer::traces() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mTraces;
}

std::vector<std::string> RadioLayer::texts(unsigned level) const {
    std::vector<std::string> texts;
    // Filters the copy that traces() returns, so the lock is not held while filtering.
    for (const RilTrace& trace : traces()) {
        if (trace.level == level) texts.push_back(trace.text);
    }
    return texts;
}

void RadioLayer::clearTraces() {
    std::lock_guard<std::mutex> lock(mMutex);
    mTraces.clear();
}

void RadioLayer::setCommandPort(std::optional<std::string> port) {
    std::lock_guard<std::mutex> lock(mMutex);
    mCommandPort = std::move(port);
}

void RadioLayer::setPowerUpPolling(int seconds) {
    std::lock_guard<std::mutex> lock(mMutex);
    mPowerUpPolling = seconds;
}

void RadioLayer::setConfigureSdportDelay(int ms) {
    std::lock_guard<std::mutex> lock(mMutex);
    mConfigureSdportDelay = ms;
}

std::string RadioLayer::commandPort() const {
    std::lock_guard<std::mutex> lock(mMutex);
    // A missing port reads as the empty string, which SimulatedModem takes to mean there is no
    // command device to create.
    return mCommandPort.value_or("");
}

std::vector<unsigned> RadioLayer::sleeps() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSleeps;
}

void RadioLayer::clearSleeps() {
    std::lock_guard<std::mutex> lock(mMutex);
    mSleeps.clear();
}

void RadioLayer::setSleepListener(SleepListener* listener) {
    std::lock_guard<std::mutex> lock(mMutex);
    mListener = listener;
}

void RadioLayer::powerOn() {
    std::lock_guard<std::recursive_mutex> power(mPowerMutex);
    // If the modem is already on, the full powerOff runs first, including the voice path and the
    // antenna, and then the layer waits 1000 ms before powering on.
    if (RHA_IsRadioPwrOn()) {
        trace(RIL_TRACE_INFO, "RHA: RHA_RadioPwrOn() is called, but radio is already on");
        // powerOff locks mPowerMutex again on this same thread; the recursive mutex allows that.
        powerOff();
        msleep(kModuleRestartDelayMs);
    }
    RHA_RadioPwrOn();
}

void RadioLayer::powerOff() {
    std::lock_guard<std::recursive_mutex> power(mPowerMutex);
    setVoicePath(false);
    setGpsAntenna(false);
    RHA_RadioPwrOff();
}

void RadioLayer::setVoicePath(bool on) {
    std::lock_guard<std::recursive_mutex> power(mPowerMutex);
    // The adaptation is called only on a change, so powerOff's off requests do nothing when the
    // path is already off.
    if (on == mVoiceOn) return;
    mVoiceOn = on;
    if (on) {
        RHA_ActivateVoicePath(0);
    } else {
        RHA_DeactivateVoicePath(0);
    }
}

void RadioLayer::setGpsAntenna(bool on) {
    std::lock_guard<std::recursive_mutex> power(mPowerMutex);
    if (on == mAntennaOn) return;
    mAntennaOn = on;
    if (on) {
        RHA_GpsAntennaPowerSupplyOn();
    } else {
        RHA_GpsAntennaPowerSupplyOff();
    }
}

void RadioLayer::start() {
    mControl = std::make_unique<JobThread>();
    // onShutdown is static because the adaptation takes a plain function pointer; it reaches the
    // instance through get().
    runOnControlThread([] { RHA_InitEx(&RadioLayer::onShutdown); });
}

void RadioLayer::runOnControlThread(const std::function<void()>& job) {
    mControl->run(job);
}

pthread_t RadioLayer::controlThread() const {
    return mControl->handle();
}

std::vector<std::string> RadioLayer::atCommands() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mAtCommands;
}

std::vector<ShutdownRun> RadioLayer::shutdownRuns() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mShutdowns;
}

bool RadioLayer::waitForShutdowns(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mMutex);
    // The predicate is checked before any wait, so runs that happened earlier count; this returns
    // false only if the count is still short when the timeout ends.
    return mChanged.wait_for(lock, timeout, [&] { return mShutdowns.size() >= count; });
}

void RadioLayer::onShutdown(int argument) {
    get().shutdown(argument);
}

// Sends the switch-off command, closes the AT channel and powers the modem off.
void RadioLayer::shutdown(int argument) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The command is only recorded; nothing is written to a port.
        mAtCommands.push_back(kSwitchOffCommand);
    }
    powerOff();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The run is recorded only after powerOff has returned, so a thread woken by
        // waitForShutdowns sees the power-off already done.
        mShutdowns.push_back({argument, pthread_self()});
    }
    // Notifying after the lock is released is allowed, because waiters check mShutdowns again
    // under the lock.
    mChanged.notify_all();
}

void RadioLayer::trace(unsigned level, const char* text) {
    std::lock_guard<std::mutex> lock(mMutex);
    mTraces.push_back({level, text});
}

const char* RadioLayer::configurationText(int id) const {
    std::lock_guard<std::mutex> lock(mMutex);
    if (id != RIL_CONFIG_COMMAND_PORT || !mCommandPort) return nullptr;
    return mCommandPort->c_str();
}

int RadioLayer::configurationNumber(int id) const {
    std::lock_guard<std::mutex> lock(mMutex);
    switch (id) {
        case RIL_CONFIG_POWER_UP_POLLING:
            return mPowerUpPolling;
        case RIL_CONFIG_CONFIGURE_SDPORT_DELAY:
            return mConfigureSdportDelay;
        default:
            // Unknown ids read as 0.
            return 0;
    }
}

void RadioLayer::sleep(unsigned ms) {
    // The listener is read under the lock but called without it, because SimulatedModem calls
    // commandPort, which takes mMutex.
    SleepListener* listener;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSleeps.push_back(ms);
        listener = mListener;
    }
    if (listener != nullptr) listener->beforeSleep();
    // Between the two callbacks the clock moves forward by ms, so afterSleep sees the new time.
    cv_sleep_ms(ms);
    if (listener != nullptr) listener->afterSleep();
}

} // namespace cvtest

using cvtest::RadioLayer;

extern "C" CV_EXPORT void RILTrace(unsigned level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // The first pass only measures the length; the copy of args is needed because using a va_list
    // consumes it. For example, a 12-character result gets a 12-character string, and the buffer
    // passed is 13 bytes to hold the terminator.
    const int length = vsnprintf(nullptr, 0, format, args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0u, '\0');
    vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    va_end(args);
    RadioLayer::get().trace(level, text.c_str());
}

extern "C" CV_EXPORT const char* getConfigurationStr(int id) {
    return RadioLayer::get().configurationText(id);
}

extern "C" CV_EXPORT int getConfigurationInt(int id) {
    return RadioLayer::get().configurationNumber(id);
}

extern "C" CV_EXPORT uint64_t GetTickCount(void) {
    // Milliseconds of the platform clock, rounded down: 2,999,999 ns reads as 2.
    return cv_clock_now_ns() / 1000000u;
}

extern "C" CV_EXPORT void msleep(unsigned ms) {
    RadioLayer::get().sleep(ms);
}
