// Power-up and power-down sequences of the modem.
#include "power_sequence.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <cutils/properties.h>

#include "cv/device_root.h"
#include "modem_nodes.h"
#include "radio_layer.h"
#include "rha.h"

namespace rha {

namespace {

constexpr char kStatusProperty[] = "ril.rha.status";
// Limits for levelPoll in 10 ms sleeps: 30 gives pgood 300 ms, and 500 gives pwr_ind 5000 ms.
constexpr unsigned kSupercapSleeps = 30;
constexpr unsigned kPowerIndicatorSleeps = 500;
constexpr unsigned kIgnitionPulseMs = 200;
constexpr unsigned kUsbClockSettleMs = 2;
// The power and clock dump: up to 16382 bytes, read into a cleared 16 KiB buffer.
constexpr size_t kPrcmBufferSize = 16 * 1024;
constexpr size_t kPrcmReadSize = 16382;

// An unreadable node reads 0. That never satisfies nonZero, so the poll waits its full limit.
bool nonZero(int value) {
    return value != 0;
}

// Any value but 1 counts, including the 0 that an unreadable node reads, so such a node passes at
// once.
bool notOne(int value) {
    return value != 1;
}

const char* commandPort() {
    const char* port = getConfigurationStr(RIL_CONFIG_COMMAND_PORT);
    // A missing entry becomes "", which commandDeviceExists treats as no device.
    return port != nullptr ? port : "";
}

// Milliseconds since `start`, as the traces show them.
unsigned msSince(uint64_t start) {
    // The 64-bit tick difference, truncated to unsigned.
    return static_cast<unsigned>(GetTickCount() - start);
}

// Waits for the command device: true when it came up within twice ConfigureSDPORTDelay.
bool waitForModulePowerup() {
    const uint64_t start = GetTickCount();
    RILTrace(RIL_TRACE_INFO, "waiting for %s", commandPort());
    unsigned rounds = 0;
    for (;;) {
        // The limit is read again on each round and doubled in 64 bits, so a delay of INT_MAX
        // cannot overflow. A delay of 1500 gives 3000 ms.
        const int64_t limit =
                2 * static_cast<int64_t>(getConfigurationInt(RIL_CONFIG_CONFIGURE_SDPORT_DELAY));
        // Time is checked before the device, so a limit of zero or less returns false without
        // looking.
        if (static_cast<int64_t>(GetTickCount() - start) >= limit) return false;
        if (commandDeviceExists()) return true;
        int polling = getConfigurationInt(RIL_CONFIG_POWER_UP_POLLING);
        // A value below 1 is treated as 1 s, so each round sleeps and time moves on.
        if (polling < 1) polling = 1;
        const uint64_t sleepMs = static_cast<uint64_t>(polling) * 1000u;
        msleep(sleepMs > UINT_MAX ? UINT_MAX : static_cast<unsigned>(sleepMs));
        ++rounds;
        // The total multiplies the rounds by the current polling value. It is exact only while
        // that value stays the same: 3 s and then 2 s rounds trace 3, 4, 6, 8.
        RILTrace(RIL_TRACE_INFO, "%s: slept for %u s", "waitForModulePowerup",
                 rounds * static_cast<unsigned>(polling));
    }
}

// Diagnostics of a module that did not come up: its lines, then the power and clock dump.
void trace_modem() {
    struct NodeTrace {
        const char* path;
        const char* format;
    };
    static constexpr NodeTrace kNodes[] = {
            {kPgood, "%s: pgood:%d"},
            {kPwrInd, "%s: pwr_ind:%d"},
            {kUsbPhyClock, "%s: usbphyclk_en:%d"},
            {kUsbcReset, "%s: n_usbc_rst:%d"},
            {kVusbIn, "%s: vusb_in:%d"},
            {kEmergOff, "%s: emerg_off:%d"},
            {kIgt, "%s: igt:%d"},
    };
    // Each line goes through read_sysfs, so a missing node traces as 0 and adds an error.
    for (const NodeTrace& node : kNodes)
        RILTrace(RIL_TRACE_INFO, node.format, "trace_modem", read_sysfs(node.path));

    static_assert(kPrcmReadSize < kPrcmBufferSize, "the dump keeps its terminator");
    std::vector<char> dump(kPrcmBufferSize);
    // At most 16382 bytes are read, so the vector's zeroed tail keeps the text terminated. A
    // missing dump traces as an empty line.
    read_text_sysfs(kPrcm, dump.data(), kPrcmReadSize);
    RILTrace(RIL_TRACE_INFO, "%s", dump.data());
}

} // namespace

void setModemStatus(const char* value) {
    // Cleared first, so a failure that sets no errno reports EIO instead of an old error.
    errno = 0;
    if (property_set(kStatusProperty, value) != 0) {
        RILTrace(RIL_TRACE_INFO, "error setting %s to %s due to %s", kStatusProperty, value,
                 strerror(errno != 0 ? errno : EIO));
    }
}

bool commandDeviceExists() {
    const char* port = commandPort();
    if (port[0] == '\0') return false;
    // A relative name is taken from the root directory, as the daemon runs there.
    std::string path;
    if (port[0] != '/') path.push_back('/');
    path.append(port);
    struct stat status;
    // Only existence is checked, and only under the device root, never on the host's own /dev.
    return stat(cv::devicePath(path.c_str()).c_str(), &status) == 0;
}

} // namespace rha

using namespace rha;

void RHA_RadioPwrOn(void) {
    RILTrace(RIL_TRACE_INFO, "%s", "RHA_RadioPwrOn");
    const uint64_t start = GetTickCount();
    write_sysfs(kBatt, "1");
    // Neither poll stops the sequence. A timeout only changes the trace, and ignition and the USB
    // steps still follow.
    levelPoll({kPgood, nonZero, kSupercapSleeps, "Power cap fully charged in about %d ms\n",
               "Can't fully load the supercap within %d ms!\n"});
    // Ignition pulse: igt is held at 0 for 200 ms, then set back to 1.
    write_sysfs(kIgt, "0");
    msleep(kIgnitionPulseMs);
    write_sysfs(kIgt, "1");
    levelPoll({kPwrInd, notOne, kPowerIndicatorSleeps, "Power Indicator went low in about %d ms\n",
               "Power Indicator did not go low in %d ms!\n"});
    // Each USB line is written in this order, with 2 ms before vusb_in.
    write_sysfs(kUsbcReset, "1");
    write_sysfs(kUsbPhyClock, "0");
    msleep(kUsbClockSettleMs);
    write_sysfs(kVusbIn, "1");
    const bool powered = waitForModulePowerup();
    RILTrace(RIL_TRACE_INFO, "%s, powered:%d, activation time %u ms", "RHA_RadioPwrOn",
             powered ? 1 : 0, msSince(start));
    if (powered) {
        // On failure the status is not touched, so it keeps whatever it held before.
        setModemStatus("1");
    } else {
        trace_modem();
    }
}

void RHA_RadioPwrOff(void) {
    // The USB lines are switched in the reverse order of power-up. batt is cut and the status set
    // to "0" even if pwr_ind never goes high.
    write_sysfs(kVusbIn, "0");
    write_sysfs(kUsbPhyClock, "1");
    write_sysfs(kUsbcReset, "0");
    levelPoll({kPwrInd, nonZero, kPowerIndicatorSleeps,
               "Power Indicator went high in about %d ms\n",
               "Power Indicator did not go high in %d ms!\n"});
    write_sysfs(kBatt, "0");
    setModemStatus("0");
    RILTrace(RIL_TRACE_INFO, "%s", "RHA_RadioPwrOff");
}

int RHA_IsRadioPwrOn(void) {
    // Power state comes only from the command device's presence, not from the status property.
    return commandDeviceExists() ? 1 : 0;
}
