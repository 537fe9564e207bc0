// Stand-in for the device kernel's patched mac80211 and its debug log, as the
// CCX module meets them: the attach hook, the mac interface (send_tx,
// trigger_event) and ModulePriorityZoneEnabled/debug_logs. Also declares the
// module's entry points under the kernel loader's names.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "qvx_mac80211.h"

extern "C" int init_module(void);
extern "C" void cleanup_module(void);

namespace cvtest {

struct KernelLogLine {
    unsigned module;
    unsigned priority;
    unsigned zone;
    std::string text;
};

struct SentFrame {
    int type;
    std::vector<uint8_t> bytes;
};

struct RaisedEvent {
    uint32_t code;
    std::vector<uint8_t> bytes;
    qvx_drv_mngr* drv; // the mac interface's qvx_drv at the call
};

// The hooks handed to qvx_mac80211_attach.
struct AttachedHooks {
    qvx_drv_recv_notification_fn recvNotification = nullptr;
    qvx_drv_mngr_deinit_fn mngrDeinit = nullptr;
    qvx_drv_bld_assoc_info_fn bldAssocInfo = nullptr;
};

// One instance at a time (the device has one mac80211); it answers the module
// from its construction to its destruction.
class FakeMac80211 {
  public:
    FakeMac80211();
    ~FakeMac80211();
    FakeMac80211(const FakeMac80211&) = delete;
    FakeMac80211& operator=(const FakeMac80211&) = delete;

    // Scripted answers.
    void setAttachAnswersNull(bool null);
    void setEnabledZones(unsigned mask); // all zones by default
    void setSendTxResult(int result);
    void setTriggerEventResult(int result);
    // Log lines are formatted and, when not kept, dropped (long fuzz runs).
    void setKeepLogs(bool keep);
    // Runs inside each trigger_event, after it is recorded, on the caller's
    // thread (the module's worker), as mac80211 may call back into the module.
    void setOnTriggerEvent(std::function<void()> action);

    // The next log line containing |text| blocks its caller (the module's
    // worker) until release(); waitUntilHeld() returns once it is blocked.
    void holdAt(const std::string& text);
    void waitUntilHeld();
    void release();
    // Blocks until |count| log lines contain |text|.
    void waitForLogs(const std::string& text, size_t count = 1);

    // The manager and the hooks handed to attach, or null.
    qvx_drv_mngr* manager() const;
    AttachedHooks hooks() const;

    std::vector<KernelLogLine> logs() const;
    // Lines whose text contains |text|.
    std::vector<KernelLogLine> logsWith(const std::string& text) const;
    int debugLogCalls() const;
    int zoneQueries() const;
    std::vector<SentFrame> sent() const;
    std::vector<RaisedEvent> events() const;

    // Called through the extern "C" entry points.
    qvx_drv_mac_interface* attach(qvx_drv_mngr* drv, const AttachedHooks& hooks);
    bool zoneEnabled(unsigned zone);
    void log(unsigned module, unsigned priority, unsigned zone, std::string text);
    int sendTx(const qvx_tx_param_t& param);
    int triggerEvent(qvx_drv_mngr* drv, uint32_t code, const void* buff, uint32_t len);

  private:
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    // guarded by mMutex
    bool mAttachNull = false;
    unsigned mZones = ~0u;
    bool mKeepLogs = true;
    int mSendTxResult = 0;
    int mTriggerEventResult = 0;
    std::function<void()> mOnTriggerEvent;
    std::string mHoldText;
    bool mHeld = false;
    bool mReleased = false;
    qvx_drv_mngr* mManager = nullptr;
    AttachedHooks mHooks;
    std::vector<KernelLogLine> mLogs;
    int mZoneQueries = 0;
    std::vector<SentFrame> mSent;
    std::vector<RaisedEvent> mEvents;
};

} // namespace cvtest
