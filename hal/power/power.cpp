// power.vega: drives the "interactive" CPU frequency governor and the CPU-idle driver.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <string.h>
#include <unistd.h>

#include <android-base/unique_fd.h>
#include <hardware/power.h>
#include <log/log.h>

#include "cv/device_root.h"
#include "cv/export.h"
#include "frequency_table.h"

namespace power {

// The module record: the platform part, then the state of this process's copy of the module.
struct VegaPowerModule {
    // Must stay the first member, because vega() turns the power_module_t pointer that the
    // platform passes back into this record with a plain cast.
    power_module_t base;
    pthread_mutex_t lock;  // guards the fields below and the frequency table
    int boostpulse_fd;     // kept open once opened
    int boostpulse_warned; // an open failure of boostpulse has been logged
    int boost_fd;          // kept open once opened
    int inited;            // init has read at least one frequency
};

namespace {

#define CPUFREQ "/sys/devices/system/cpu/cpu0/cpufreq/"
#define INTERACTIVE "/sys/devices/system/cpu/cpufreq/interactive/"
#define CPUIDLE "/sys/module/cpuidle44xx/parameters/"

constexpr char kAvailableFrequencies[] = CPUFREQ "scaling_available_frequencies";
constexpr char kScalingMaxFreq[] = CPUFREQ "scaling_max_freq";
constexpr char kHispeedFreq[] = INTERACTIVE "hispeed_freq";
constexpr char kBoostPulse[] = INTERACTIVE "boostpulse";
constexpr char kBoost[] = INTERACTIVE "boost";

// Written by init, in this order; hispeed_freq (the low frequency) goes third.
struct GovernorSetting {
    const char* path;
    const char* value; // nullptr: the low frequency
};
// Values are written as given; only the nullptr entry takes the frequency parsed by init.
constexpr GovernorSetting kGovernorSettings[] = {
        {INTERACTIVE "timer_rate", "20000"},
        {INTERACTIVE "min_sample_time", "60000"},
        {kHispeedFreq, nullptr},
        {INTERACTIVE "go_hispeed_load", "50"},
        {INTERACTIVE "above_hispeed_delay", "100000"},
};

// Kept out of the CPU idle states ("1") or not ("0") by the system boost, in this order.
const char* const kIdleParameters[] = {
        CPUIDLE "disallow_smp_idle",
        CPUIDLE "keep_core_on",
        CPUIDLE "keep_mpu_on",
        CPUIDLE "skip_off",
};

// Filled by powerInit; later calls copy the entries they need into local buffers under the lock
// and write the nodes after releasing it.
FrequencyTable gFrequencies; // guarded by the module's lock

// Holds the module's mutex for the enclosing scope; it cannot be copied, so one lock is paired
// with one unlock.
class ModuleLock {
  public:
    explicit ModuleLock(VegaPowerModule* module) : mMutex(&module->lock) {
        pthread_mutex_lock(mMutex);
    }
    ~ModuleLock() { pthread_mutex_unlock(mMutex); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

  private:
    pthread_mutex_t* mMutex;
};

VegaPowerModule* vega(power_module_t* module) {
    return reinterpret_cast<VegaPowerModule*>(module);
}

// Opens the node at the path cv::devicePath gives for it, retrying on EINTR; the descriptor is
// closed on exec.
int openNode(const char* path, int flags) {
    return TEMP_FAILURE_RETRY(open(cv::devicePath(path).c_str(), flags | O_NOCTTY | O_CLOEXEC));
}

// A short write also counts as failure: errno is set to EIO so that the log names an error rather
// than a stale errno. Failures are only logged, never returned.
void writeBytes(int fd, const char* path, const char* data, size_t length) {
    const ssize_t written = TEMP_FAILURE_RETRY(write(fd, data, length));
    if (written == static_cast<ssize_t>(length)) return;
    if (written >= 0) errno = EIO;
    ALOGE("Error writing to %s: %s\n", path, strerror(errno));
}

// Opens, writes the whole text and closes the node on each call; an error is logged and the caller
// goes on with its next write.
void writeNode(const char* path, const char* text) {
    const android::base::unique_fd fd(openNode(path, O_WRONLY));
    if (!fd.ok()) {
        ALOGE("Error opening %s: %s\n", path, strerror(errno));
        return;
    }
    writeBytes(fd.get(), path, text, strlen(text));
}

// Reads the list of available frequencies into `list`; false when nothing was read.
bool readFrequencyList(char (&list)[kMaxListLength + 1]) {
    const android::base::unique_fd fd(openNode(kAvailableFrequencies, O_RDONLY));
    if (!fd.ok()) {
        ALOGE("Error opening %s: %s\n", kAvailableFrequencies, strerror(errno));
        return false;
    }
    // At most 99 bytes are read in one call, leaving room for the terminator; a longer list is cut
    // there.
    const ssize_t length = TEMP_FAILURE_RETRY(read(fd.get(), list, kMaxListLength));
    if (length < 0) ALOGE("Error reading from %s: %s\n", kAvailableFrequencies, strerror(errno));
    // Zero bytes, as from an empty file, fails without a log line; a directory fails in read and
    // is logged above.
    if (length <= 0) return false;
    list[length] = '\0';
    return true;
}

// Reads and parses the list, then writes the governor settings in table order, with the second
// listed frequency as hispeed_freq. Any failure before the writes returns with the previous table
// and inited unchanged; a later call parses and writes everything again.
void powerInit(power_module_t* module) {
    VegaPowerModule* m = vega(module);
    char list[kMaxListLength + 1];
    if (!readFrequencyList(list)) return;

    char low[kFrequencyTextSize];
    {
        ModuleLock lock(m);
        if (!parseFrequencies(list, &gFrequencies)) return;
        // Copied so that the writes below run without holding the lock.
        strcpy(low, gFrequencies.low());
    }
    for (const GovernorSetting& setting : kGovernorSettings)
        writeNode(setting.path, setting.value != nullptr ? setting.value : low);

    ALOGI("Initialized successfully");
    ModuleLock lock(m);
    // Set only after the settings are written and never cleared, so a later init that fails leaves
    // the module working on the old table.
    m->inited = 1;
}

// Caps scaling_max_freq at the last listed frequency when on and at the second one when off.
// Example: for 300000 600000 800000 1008000, on writes 1008000 and off writes 600000.
void powerSetInteractive(power_module_t* module, int on) {
    VegaPowerModule* m = vega(module);
    char frequency[kFrequencyTextSize];
    {
        ModuleLock lock(m);
        // Without a successful init there is no table, so the call does nothing and logs nothing.
        if (!m->inited) return;
        strcpy(frequency, on ? gFrequencies.high() : gFrequencies.low());
    }
    writeNode(kScalingMaxFreq, frequency);
}

// Writes "1" to boostpulse, opening it on the first call and keeping the descriptor. A failed open
// is tried again on every later pulse but logged only once.
void boostPulse(VegaPowerModule* m) {
    int fd;
    {
        ModuleLock lock(m);
        if (!m->inited) return;
        if (m->boostpulse_fd < 0) {
            m->boostpulse_fd = openNode(kBoostPulse, O_WRONLY);
            if (m->boostpulse_fd < 0 && !m->boostpulse_warned) {
                ALOGE("Error opening %s: %s\n", kBoostPulse, strerror(errno));
                m->boostpulse_warned = 1;
            }
        }
        fd = m->boostpulse_fd;
    }
    // The write runs outside the lock on the kept descriptor.
    if (fd >= 0) writeBytes(fd, kBoostPulse, "1", 1);
}

// Hint 4: data "1" boosts, "2" boosts and keeps the CPU out of its idle states, else normal.
void systemBoost(VegaPowerModule* m, const char* data) {
    int fd;
    char high[kFrequencyTextSize];
    char low[kFrequencyTextSize];
    {
        ModuleLock lock(m);
        if (!m->inited) return;
        // The boost node is opened before the data is checked, so a hint with null data still
        // leaves it open. A failed open is logged on every hint and ends that hint before any
        // write.
        if (m->boost_fd < 0) {
            m->boost_fd = openNode(kBoost, O_WRONLY);
            if (m->boost_fd < 0) ALOGE("Error opening %s: %s\n", kBoost, strerror(errno));
        }
        fd = m->boost_fd;
        strcpy(high, gFrequencies.high());
        strcpy(low, gFrequencies.low());
    }
    if (fd < 0) return;
    if (data == nullptr) {
        ALOGW("Ignoring HINT_VIDEO_DECODE, NULL desired state");
        return;
    }
    const char level = data[0];
    // Example with 300000 600000 800000 1008000: "1" or "2" writes 1008000, and any other first
    // character writes 600000.
    writeNode(kHispeedFreq, level == '1' || level == '2' ? high : low);
    // Only "2" writes "1" to each idle parameter; every other level writes "0", in the table's
    // order.
    for (const char* parameter : kIdleParameters)
        writeNode(parameter, level == '2' ? "1" : "0");
    // The raw first character goes to the boost node, whatever it is, after all the other nodes.
    writeBytes(fd, kBoost, &level, 1);
}

// Only the interaction and video-decode hints act; every other hint is dropped without a log line.
void powerHint(power_module_t* module, power_hint_t hint, void* data) {
    switch (hint) {
        case POWER_HINT_INTERACTION:
            boostPulse(vega(module));
            break;
        case POWER_HINT_VIDEO_DECODE:
            systemBoost(vega(module), static_cast<const char*>(data));
            break;
        default:
            break;
    }
}

// No open operation: clients call the functions in the module record directly.
hw_module_methods_t gMethods = {
        .open = nullptr,
};

} // namespace
} // namespace power

extern "C" {

// The record that hw_get_module finds through the HMI symbol. The mutex is statically initialised,
// and both descriptors start at -1, meaning not yet opened.
CV_EXPORT power::VegaPowerModule HMI = {
        .base =
                {
                        .common =
                                {
                                        .tag = HARDWARE_MODULE_TAG,
                                        .module_api_version = POWER_MODULE_API_VERSION_0_2,
                                        .hal_api_version = HARDWARE_HAL_API_VERSION,
                                        .id = POWER_HARDWARE_MODULE_ID,
                                        .name = "VEGA Power HAL",
                                        .author = "Platform team",
                                        .methods = &power::gMethods,
                                        .dso = nullptr,
                                        .reserved = {},
                                },
                        .init = power::powerInit,
                        .setInteractive = power::powerSetInteractive,
                        .powerHint = power::powerHint,
                },
        .lock = PTHREAD_MUTEX_INITIALIZER,
        .boostpulse_fd = -1,
        .boostpulse_warned = 0,
        .boost_fd = -1,
        .inited = 0,
};
}
