/*
 * Simulates how the modem reacts to the device-tree nodes that the adaptation writes. The
 * constructor writes each node's starting value and registers the modem as the radio layer's sleep
 * listener; the destructor unregisters it. Before each sleep, observe compares the written nodes
 * with mSeen, records the changes and schedules due times for pgood, pwr_ind and the command
 * device. After the sleep, afterSleep applies whichever changes are due at the new clock time. All
 * mutable state sits under mMutex.
 */
#include "cvtest/simulated_modem.h"

#include <filesystem>
#include <ostream>

#include "cv/clock.h"

namespace cvtest {

namespace {

#define MODEM_NODE(name) "/sys/devices/platform/mira_modem/" name
constexpr char kNodeDir[] = MODEM_NODE("");
// Nodes the adaptation writes, with the value the modem starts with.
const std::pair<const char*, const char*> kWritten[] = {
        {"batt", "0"}, {"igt", "1"}, {"n_usbc_rst", "0"}, {"usbphyclk_en", "1"}, {"vusb_in", "0"},
};
#undef MODEM_NODE
constexpr char kCommandDevice[] = "command device";

std::string nodePath(const std::string& node) {
    return kNodeDir + node;
}

} // namespace

std::ostream& operator<<(std::ostream& os, const ModemChange& change) {
    return os << '{' << change.atMs << ", " << change.node << '=' << change.value << '}';
}

SimulatedModem::SimulatedModem(const DeviceRoot& root, const ModemScript& script)
    : mRoot(root), mScript(script), mStartMs(nowMs()) {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& [node, value] : kWritten) {
        mRoot.write(nodePath(node), value);
        mSeen[node] = value;
    }
    // pgood starts at 1 only when the script says the battery is already charged, that is, when
    // pgoodMs is 0.
    mRoot.write(nodePath("pgood"), script.pgoodMs == 0 ? "1\n" : "0\n");
    mRoot.write(nodePath("pwr_ind"), "1\n");
    mRoot.write(nodePath("emerg_off"), "0\n");
    setCommandDeviceLocked(false);
    // Drops any entry that setCommandDeviceLocked may have just recorded, so the starting state
    // does not count as a change.
    mChanges.clear();
    RadioLayer::get().setSleepListener(this);
}

SimulatedModem::~SimulatedModem() {
    RadioLayer::get().setSleepListener(nullptr);
}

uint64_t SimulatedModem::nowMs() const {
    return cv_clock_now_ns() / 1000000u;
}

std::optional<uint64_t> SimulatedModem::dueLocked(int delayMs) const {
    if (delayMs == ModemScript::kNever) return std::nullopt;
    // For example, at 1000 ms with a delay of 50, the change falls due at 1050 ms.
    return nowMs() + static_cast<uint64_t>(delayMs);
}

void SimulatedModem::observe() {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& [node, initial] : kWritten) {
        // A node that is missing is skipped and keeps its last seen value.
        if (!mRoot.exists(nodePath(node))) continue;
        // Only the first character counts, so "1\n" and "1" both read as 1.
        const std::string value = mRoot.read(nodePath(node)).substr(0, 1);
        std::string& seen = mSeen[node];
        if (value == seen) continue;
        seen = value;
        mChanges.push_back({nowMs() - mStartMs, node, value});
        const std::string name = node;
        if (name == "batt") {
            mPgoodDue = value == "1" ? dueLocked(mScript.pgoodMs) : std::nullopt;
            // Dropping batt cancels any pending pgood and pulls pgood to 0 at once.
            if (value == "0") setLocked("pgood", "0");
        } else if (name == "igt") {
            // Only igt rising to 1 after it was seen at 0 schedules pwr_ind low; a 1 seen without
            // a preceding 0 schedules nothing.
            if (value == "1" && mIgnitionLow) mPwrIndLowDue = dueLocked(mScript.pwrIndLowMs);
            mIgnitionLow = value == "0";
        } else if (name == "n_usbc_rst" && value == "0") {
            mPwrIndHighDue = dueLocked(mScript.pwrIndHighMs);
        } else if (name == "vusb_in") {
            mCommandDeviceDue = value == "1" ? dueLocked(mScript.commandDeviceMs) : std::nullopt;
            if (value == "0") setCommandDeviceLocked(false);
        }
    }
}

void SimulatedModem::afterSleep() {
    std::lock_guard<std::mutex> lock(mMutex);
    const uint64_t now = nowMs();
    auto due = [now](std::optional<uint64_t>& at) {
        // A change is due once the clock reaches it: one due at 1050 fires after a sleep that ends
        // at 1050 or later, and is then cleared so it fires only once.
        if (!at || now < *at) return false;
        at.reset();
        return true;
    };
    if (due(mPgoodDue)) setLocked("pgood", "1");
    // If both pwr_ind changes fall due after the same sleep, low is written first and high second,
    // so the node ends at 1.
    if (due(mPwrIndLowDue)) setLocked("pwr_ind", "0");
    if (due(mPwrIndHighDue)) setLocked("pwr_ind", "1");
    if (due(mCommandDeviceDue)) setCommandDeviceLocked(true);
}

std::vector<ModemChange> SimulatedModem::changes() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mChanges;
}

void SimulatedModem::setLocked(const char* node, const char* value) {
    mRoot.write(nodePath(node), std::string(value) + "\n");
    mChanges.push_back({nowMs() - mStartMs, node, value});
}

void SimulatedModem::setCommandDeviceLocked(bool present) {
    const std::string port = RadioLayer::get().commandPort();
    // Without a CommandPort there is no device to create or remove, and nothing is recorded.
    if (port.empty()) return;
    // The device is written and the change recorded only when its presence actually changes.
    if (present == mRoot.exists(port)) return;
    if (present) {
        mRoot.write(port, "");
    } else {
        mRoot.remove(port);
    }
    mChanges.push_back({nowMs() - mStartMs, kCommandDevice, present ? "present" : "absent"});
}

} // namespace cvtest
