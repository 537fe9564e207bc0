// The modem's control nodes and how the power sequences read and write them. Paths are device
// paths, opened under the device root; traces name them as they stand here.
#pragma once

#include <stddef.h>

namespace rha {

#define RHA_MODEM_NODE(name) "/sys/devices/platform/mira_modem/" name
constexpr char kBatt[] = RHA_MODEM_NODE("batt");
constexpr char kPgood[] = RHA_MODEM_NODE("pgood");
constexpr char kIgt[] = RHA_MODEM_NODE("igt");
constexpr char kPwrInd[] = RHA_MODEM_NODE("pwr_ind");
constexpr char kUsbcReset[] = RHA_MODEM_NODE("n_usbc_rst");
constexpr char kUsbPhyClock[] = RHA_MODEM_NODE("usbphyclk_en");
constexpr char kVusbIn[] = RHA_MODEM_NODE("vusb_in");
constexpr char kEmergOff[] = RHA_MODEM_NODE("emerg_off");
#undef RHA_MODEM_NODE
constexpr char kCallingFlag[] = "/sys/devices/platform/hwactl/calling_flag";
constexpr char kGpsLnaEnable[] = "/sys/devices/platform/mira_gps/lna_en";
constexpr char kPrcm[] = "/sys/kernel/debug/prcm";

// Writes the first character of `value`; failures are traced at level 1.
void write_sysfs(const char* path, const char* value);
// The node's leading decimal number; 0 when it has none or cannot be read (traced at level 1).
int read_sysfs(const char* path);
// Reads up to `maxBytes` bytes of the node into `buffer`, which holds at least `maxBytes + 1`
// (the text and its terminator) and is cleared first; failures are traced at level 1 and leave
// the buffer empty.
void read_text_sysfs(const char* path, char* buffer, size_t maxBytes);

// The leading decimal number of a node's text (blanks and a sign allowed before it, clamped to
// the int range); 0 when there is none.
int nodeNumber(const char* text);

// Reads `path` until it shows the awaited level, sleeping 10 ms between reads, at most
// `maxSleeps` times. Traces `success` with the milliseconds slept, or `failure` with the
// whole limit (both level 4).
struct LevelPoll {
    const char* path;
    bool (*awaited)(int value);
    unsigned maxSleeps;
    const char* success; // one %d
    const char* failure; // one %d
};
void levelPoll(const LevelPoll& poll);

} // namespace rha
