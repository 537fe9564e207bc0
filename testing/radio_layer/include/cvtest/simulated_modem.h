// A modem behind the nodes of "/sys/devices/platform/mira_modem/" for the radio-layer
// stand-in. The nodes are plain files of a device tree; at every sleep of the radio layer the
// modem reads what was written since the last one (stamped with the time of the sleep, as no
// time passes between), lets the clock move on, and then answers from its script:
// - `pgood` reads 1 `pgoodMs` after `batt` "1" (0 again after `batt` "0");
// - `pwr_ind` reads 0 `pwrIndLowMs` after the ignition pulse (`igt` "0", then "1") and 1
//   `pwrIndHighMs` after `n_usbc_rst` "0";
// - the command device (the layer's CommandPort) appears `commandDeviceMs` after `vusb_in`
//   "1" and goes with `vusb_in` "0".
// It starts powered off: `batt`, `n_usbc_rst`, `vusb_in`, `emerg_off` "0", `igt`,
// `usbphyclk_en`, `pwr_ind` "1", `pgood` "0" (1 when `pgoodMs` is 0: charged already).
#pragma once

#include <stdint.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cvtest/device_root.h"
#include "cvtest/radio_layer.h"

namespace cvtest {

struct ModemScript {
    static constexpr int kNever = -1;
    int pgoodMs = 50;
    int pwrIndLowMs = 100;
    int pwrIndHighMs = 100;
    int commandDeviceMs = 2500;
};

// A node that changed, as the modem saw it: ms since the modem was made, node name (or
// "command device"), new value ("1"/"0"; "present"/"absent" for the command device).
struct ModemChange {
    uint64_t atMs;
    std::string node;
    std::string value;
    bool operator==(const ModemChange& o) const {
        return atMs == o.atMs && node == o.node && value == o.value;
    }
};
std::ostream& operator<<(std::ostream& os, const ModemChange& change);

class SimulatedModem : public SleepListener {
  public:
    // Writes the nodes and listens to the radio layer's sleeps until it goes away.
    SimulatedModem(const DeviceRoot& root, const ModemScript& script);
    ~SimulatedModem() override;
    SimulatedModem(const SimulatedModem&) = delete;
    SimulatedModem& operator=(const SimulatedModem&) = delete;

    // Reads the written nodes now (what every sleep does first).
    void observe();
    // Every change so far, in the order seen.
    std::vector<ModemChange> changes() const;

    void beforeSleep() override { observe(); }
    void afterSleep() override;

  private:
    uint64_t nowMs() const;
    void setLocked(const char* node, const char* value);
    void setCommandDeviceLocked(bool present);
    // Due time of a scripted change `delayMs` from now; nullopt for kNever.
    std::optional<uint64_t> dueLocked(int delayMs) const;

    // set in ctor, never change
    const DeviceRoot mRoot;
    const ModemScript mScript;
    const uint64_t mStartMs;

    mutable std::mutex mMutex;
    // guarded by mMutex
    std::map<std::string, std::string> mSeen; // written nodes as last read
    std::vector<ModemChange> mChanges;
    std::optional<uint64_t> mPgoodDue;
    std::optional<uint64_t> mPwrIndLowDue;
    std::optional<uint64_t> mPwrIndHighDue;
    std::optional<uint64_t> mCommandDeviceDue;
    bool mIgnitionLow = false;
};

} // namespace cvtest
