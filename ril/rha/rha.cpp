// Start-up, version, voice path, GPS antenna supply and the functions that only trace.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <android-base/unique_fd.h>

#include "cv/device_root.h"
#include "modem_nodes.h"
#include "power_sequence.h"
#include "radio_layer.h"
#include "rha.h"
#include "shutdown_handoff.h"

namespace {

constexpr unsigned kVersion = 0x02000002;

// The voice path node takes one character; errors are ignored.
void writeCallingFlag(const char* value) {
    // Unlike write_sysfs, this opens read-write, and a missing or failing node is not traced.
    const android::base::unique_fd fd(TEMP_FAILURE_RETRY(
            open(cv::devicePath(rha::kCallingFlag).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)));
    if (fd.ok()) {
        const ssize_t ignored = TEMP_FAILURE_RETRY(write(fd.get(), value, 1));
        (void)ignored;
    }
}

} // namespace

void RHA_InitEx(void (*callback)(int)) {
    // The address's low 32 bits, as the trace format takes them.
    RILTrace(RIL_TRACE_INFO, "Called: RHA_InitEx(%x)",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(callback)));
    // The status starts at "0" whatever value an earlier process left.
    rha::setModemStatus("0");
    const bool installed = rha::startShutdownHandoff(callback) == 0;
    // errno is shown only when installation failed; "OK" otherwise.
    RILTrace(RIL_TRACE_INFO, "RHA shutdown handler, signum: %d, pid: %d, res:%s",
             rha::kShutdownSignal, static_cast<int>(getpid()), installed ? "OK" : strerror(errno));
}

void RHA_DeInit(void) {
    RILTrace(RIL_TRACE_INFO, "Called: RHA_DeInit()");
}

unsigned RHA_GetRHAVersion(void) {
    return kVersion;
}

// The int argument is ignored.
void RHA_ActivateVoicePath(int) {
    writeCallingFlag("1");
    RILTrace(RIL_TRACE_INFO, "Called: RHA_ActivateVoicePath()");
}

void RHA_DeactivateVoicePath(int) {
    writeCallingFlag("0");
    RILTrace(RIL_TRACE_INFO, "Called: RHA_DeactivateVoicePath()");
}

void RHA_GpsAntennaPowerSupplyOn(void) {
    RILTrace(RIL_TRACE_INFO, "Called: RHA_GpsAntennaPowerSupplyOn()");
    // The call is traced before the write, so it shows even when the node is missing.
    rha::write_sysfs(rha::kGpsLnaEnable, "1");
}

void RHA_GpsAntennaPowerSupplyOff(void) {
    RILTrace(RIL_TRACE_INFO, "Called: RHA_GpsAntennaPowerSupplyOff()");
    rha::write_sysfs(rha::kGpsLnaEnable, "0");
}

void RHA_SwitchToCDMA(void) {
    RILTrace(RIL_TRACE_INFO, "Called: RHA_SwitchToCDMA()");
}

void RHA_SwitchToUMTS(void) {
    RILTrace(RIL_TRACE_INFO, "Called: RHA_SwitchToUMTS()");
}

void RHA_SetBootloaderPin(int level) {
    RILTrace(RIL_TRACE_INFO, "Called: RHA_SetBootloaderPin(%d)", level);
}

int RHA_EnableFWDownload(int enable) {
    // Traced at level 256, not 4, and the answer is always 0.
    RILTrace(RIL_TRACE_FW_DOWNLOAD, "RHA_EnableFWDownload() enable: %d", enable);
    return 0;
}
