// What both engine transports share: the engine control nodes, the engine power switch and
// the system boost through the platform power module.
#pragma once

#include "system_boost.h"

namespace fz {

constexpr char kPowerEnableNode[] = "/sys/devices/platform/cv-scan/power_enable";
constexpr char kScanEnableNode[] = "/sys/devices/platform/cv-scan/scan_enable";
constexpr char kReadyNode[] = "/sys/devices/platform/cv-scan/ready";

class EnginePower {
  public:
    // `tag`: the transport's log tag.
    explicit EnginePower(const char* tag) : mTag(tag), mBoost(tag) {}

    // Power hint 4 with "2" (on) or "0"; 0, or -1 when the power module cannot be loaded
    // (logged, tried again at the next call).
    int system_boost(int on);
    // `value` to power_enable: 1 on success, 0 on failure.
    int scan_power_enable(int value);
    // system_boost, a failure logged as "Cannot switch system boost to %d".
    void switchBoost(int on);
    // Off for 1 s, then on for 2 s: the engine restarts into its application ("<engine>
    // Powering On" logged); then the boost ends.
    void restartIntoApplication(const char* engine);

  private:
    const char* mTag; // set in ctor, never changes
    cv::SystemBoost mBoost;
};

} // namespace fz
