/*
 * Records and scripts what the module sees of mac80211 and of the kernel debug log. The extern "C"
 * entry points forward to the instance that the constructor registers in gCurrent; when there is
 * none, they do nothing or return a failure value. attach hands the module a calloc'd interface
 * whose send_tx and trigger_event route back through fakeSendTx and fakeTriggerEvent to that same
 * instance. One mutex guards all scripted answers and recordings, and one condition variable wakes
 * waitForLogs, waitUntilHeld and any log call held by holdAt.
 */
#include "cvtest/fake_mac80211.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "cv/export.h"

namespace cvtest {
namespace {

// The constructor sets this and the destructor clears it; while it is null, the shims below return
// 1, 0 or null, or do nothing.
FakeMac80211* gCurrent = nullptr;

int fakeSendTx(qvx_drv_mac_interface*, qvx_tx_param_t* param) {
    // Returns 1 when no fake is current or param is null; otherwise returns the scripted send
    // result.
    return gCurrent && param ? gCurrent->sendTx(*param) : 1;
}

int fakeTriggerEvent(qvx_drv_mac_interface* iface, uint32_t event, void* buff, uint32_t len) {
    // The interface's qvx_drv is passed on, so each RaisedEvent records the manager the interface
    // held at the time of the call.
    return gCurrent && iface ? gCurrent->triggerEvent(iface->qvx_drv, event, buff, len) : 1;
}

} // namespace

FakeMac80211::FakeMac80211() {
    gCurrent = this;
}

FakeMac80211::~FakeMac80211() {
    gCurrent = nullptr;
}

void FakeMac80211::setAttachAnswersNull(bool null) {
    std::lock_guard<std::mutex> lock(mMutex);
    mAttachNull = null;
}

void FakeMac80211::setEnabledZones(unsigned mask) {
    std::lock_guard<std::mutex> lock(mMutex);
    mZones = mask;
}

void FakeMac80211::setSendTxResult(int result) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSendTxResult = result;
}

void FakeMac80211::setTriggerEventResult(int result) {
    std::lock_guard<std::mutex> lock(mMutex);
    mTriggerEventResult = result;
}

void FakeMac80211::setKeepLogs(bool keep) {
    std::lock_guard<std::mutex> lock(mMutex);
    mKeepLogs = keep;
}

void FakeMac80211::setOnTriggerEvent(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(mMutex);
    mOnTriggerEvent = std::move(action);
}

void FakeMac80211::holdAt(const std::string& text) {
    std::lock_guard<std::mutex> lock(mMutex);
    mHoldText = text;
    // Clearing mReleased also keeps a line that is still blocked from an earlier hold waiting,
    // until release is called.
    mHeld = false;
    mReleased = false;
}

void FakeMac80211::waitUntilHeld() {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mHeld; });
}

void FakeMac80211::release() {
    std::lock_guard<std::mutex> lock(mMutex);
    mReleased = true;
    mChanged.notify_all();
}

void FakeMac80211::waitForLogs(const std::string& text, size_t count) {
    std::unique_lock<std::mutex> lock(mMutex);
    // Counts lines that contain text, one per line however often it occurs in that line; the check
    // runs again on every notify from log.
    mChanged.wait(lock, [&] {
        size_t found = 0;
        for (const auto& line : mLogs)
            found += line.text.find(text) != std::string::npos;
        return found >= count;
    });
}

qvx_drv_mngr* FakeMac80211::manager() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mManager;
}

AttachedHooks FakeMac80211::hooks() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mHooks;
}

std::vector<KernelLogLine> FakeMac80211::logs() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLogs;
}

std::vector<KernelLogLine> FakeMac80211::logsWith(const std::string& text) const {
    std::vector<KernelLogLine> found;
    // logs() returns a copy taken under the lock, so the filtering runs without the lock.
    for (const auto& line : logs()) {
        if (line.text.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
}

int FakeMac80211::debugLogCalls() const {
    std::lock_guard<std::mutex> lock(mMutex);
    // Counts kept lines only: while setKeepLogs(false) is in effect, log returns before recording,
    // so those calls are not counted.
    return static_cast<int>(mLogs.size());
}

int FakeMac80211::zoneQueries() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mZoneQueries;
}

std::vector<SentFrame> FakeMac80211::sent() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSent;
}

std::vector<RaisedEvent> FakeMac80211::events() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mEvents;
}

qvx_drv_mac_interface* FakeMac80211::attach(qvx_drv_mngr* drv, const AttachedHooks& hooks) {
    std::lock_guard<std::mutex> lock(mMutex);
    mManager = drv;
    mHooks = hooks;
    // The manager and the hooks are recorded even when attach is scripted to fail.
    if (mAttachNull) return nullptr;
    // The module frees it with the kernel allocator (the C heap in the shim).
    auto* iface = static_cast<qvx_drv_mac_interface*>(calloc(1, sizeof(qvx_drv_mac_interface)));
    // If the allocation fails, the module gets null, just as it does with setAttachAnswersNull.
    if (iface) {
        iface->send_tx = fakeSendTx;
        iface->trigger_event = fakeTriggerEvent;
    }
    return iface;
}

bool FakeMac80211::zoneEnabled(unsigned zone) {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mZoneQueries;
    // Any shared bit enables the zone: with mask 0b0110, zone 0b0100 is on and zone 0b1001 is off.
    return (zone & mZones) != 0;
}

void FakeMac80211::log(unsigned module, unsigned priority, unsigned zone, std::string text) {
    std::unique_lock<std::mutex> lock(mMutex);
    if (!mKeepLogs) return;
    // Only the first matching line after holdAt is held, because mHeld stays true until the next
    // holdAt.
    bool hold = !mHoldText.empty() && !mHeld && text.find(mHoldText) != std::string::npos;
    mLogs.push_back({module, priority, zone, std::move(text)});
    mChanged.notify_all();
    if (!hold) return;
    mHeld = true;
    mChanged.notify_all();
    // The wait releases mMutex, so waitUntilHeld, release and the readers can run while the
    // logging thread is blocked here.
    mChanged.wait(lock, [this] { return mReleased; });
}

int FakeMac80211::sendTx(const qvx_tx_param_t& param) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSent.push_back(
            {param.pkt_type, std::vector<uint8_t>(param.buff, param.buff + param.buff_size)});
    return mSendTxResult;
}

int FakeMac80211::triggerEvent(qvx_drv_mngr* drv, uint32_t code, const void* buff, uint32_t len) {
    std::function<void()> action;
    int result;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto* bytes = static_cast<const uint8_t*>(buff);
        mEvents.push_back({code, std::vector<uint8_t>(bytes, bytes + len), drv});
        // The action is copied out and run after the lock is dropped, so it can call back into
        // this fake or into the module without deadlocking on mMutex.
        action = mOnTriggerEvent;
        result = mTriggerEventResult;
    }
    if (action) action();
    return result;
}

} // namespace cvtest

using cvtest::gCurrent;

extern "C" CV_EXPORT qvx_drv_mac_interface* qvx_mac80211_attach(
        qvx_drv_mngr* drv, qvx_drv_recv_notification_fn recvNotification,
        qvx_drv_mngr_deinit_fn mngrDeinit, qvx_drv_bld_assoc_info_fn bldAssocInfo) {
    return gCurrent ? gCurrent->attach(drv, {recvNotification, mngrDeinit, bldAssocInfo}) : nullptr;
}

extern "C" CV_EXPORT int ModulePriorityZoneEnabled(unsigned module, unsigned, unsigned zone) {
    // Only module 64 is answered; for any other module, or with no fake, this returns 0 and
    // zoneQueries is not counted.
    return gCurrent && module == 64 && gCurrent->zoneEnabled(zone);
}

extern "C" CV_EXPORT void debug_logs(unsigned module, unsigned priority, unsigned zone,
                                     const char* format, ...) {
    if (!gCurrent) return;
    // vsnprintf cuts off text longer than 511 characters and always ends the buffer with a null.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    gCurrent->log(module, priority, zone, text);
}
