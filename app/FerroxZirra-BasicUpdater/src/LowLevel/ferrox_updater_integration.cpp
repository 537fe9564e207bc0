/*
 * Moves single bytes to and from the serial engine through the one port record of the process,
 * opening and powering the engine on the first operation. connectUsart opens the UART, and
 * ferrox_power_handler then powers the engine on in bootloader mode, configures the port and
 * floods it with heartbeats. low_level_deinit powers the engine off and restarts it into its
 * application. After that, mReleased makes every operation fail with -2 until a new transport
 * object is made.
 */
#include "LowLevel/ferrox_updater_integration.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <log/log.h>

#include "LowLevel/ll_helpers.h"
#include "cv/device_root.h"

namespace fz {

namespace {

// The one UART port record of the process.
_port_data gPort{-1, B115200, 0, 0};

// The per-byte wait of low_level_write and low_level_read. Each flood write waits kFloodWaitMs
// instead.
constexpr int kByteWaitMs = 100;
constexpr int kFloodWaitMs = 200;
constexpr int kFloodCount = 100;
const unsigned char kFloodHeartbeat[] = {0xF5, 0x06};
const unsigned char kHeartbeat[] = {0xF5, 0x02};

} // namespace

FerroxUpdaterIntegration::~FerroxUpdaterIntegration() {
    closePort();
}

void FerroxUpdaterIntegration::closePort() {
    if (mConnected) {
        close(mPort->fd);
        mPort->fd = -1;
        mConnected = false;
    }
}

bool FerroxUpdaterIntegration::connectUsart() {
    if (mConnected) return true;
    if (mReleased) return false;
    const int fd = TEMP_FAILURE_RETRY(
            open(cv::devicePath(kFerroxPort).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd < 0) return false;
    // The counters start at zero for each connection, and the speed is set to 115200 here.
    gPort = {fd, B115200, 0, 0};
    mPort = &gPort;
    mConnected = true;
    // A port that takes no raw set-up would translate the frames: give it up, retry later.
    if (ferrox_power_handler(mPort, 1, 1) < 0) {
        closePort();
        return false;
    }
    return true;
}

int FerroxUpdaterIntegration::ferrox_power_handler(_port_data* port, int on, int bootloader) {
    if (on != 0) {
        mPower.switchBoost(on);
        ALOGD("\nFerrox Powering On\n");
        // The power value is 2 when the bootloader is wanted and 1 otherwise. The 1 ms pause comes
        // before the UART is configured.
        mPower.scan_power_enable(bootloader != 0 ? 2 : 1);
        sleep_ms(1);
        const int configured = kdx_serial_config_port(port->fd, port->speed);
        if (configured < 0) return configured;
        if (bootloader != 0) {
            // Sends 100 flood heartbeats 1 ms apart, then one plain heartbeat. The write results
            // are not checked, so the call returns 0 even when the flood writes fail.
            for (int i = 0; i < kFloodCount; ++i) {
                serial_write(port, kFloodHeartbeat, sizeof(kFloodHeartbeat), kFloodWaitMs);
                sleep_ms(1);
            }
            serial_write(port, kHeartbeat, sizeof(kHeartbeat), kFloodWaitMs);
            ALOGD("\nFerrox entered in bootloader\n");
        }
        return 0;
    }
    ALOGD("Ferrox Powering Off\n");
    // Drains the output queue before closing so queued bytes reach the engine. The 500 ms pause
    // comes before the power cycle.
    if (port->fd >= 0) {
        tcdrain(port->fd);
        closePort();
    }
    sleep_ms(500);
    mPower.restartIntoApplication("Ferrox");
    return 0;
}

int FerroxUpdaterIntegration::low_level_write(unsigned char byte) {
    if (!connectUsart()) return -2;
    int written = 0;
    // A time-out (0) is retried without limit, so the call returns only once the byte went out or
    // the write failed.
    while ((written = serial_write(mPort, &byte, 1, kByteWaitMs)) == 0) {
    }
    if (written < 0) {
        printf("Error while vesk_ll_write %s\n", strerror(errno));
        return -2;
    }
    return 0;
}

int FerroxUpdaterIntegration::low_level_read(unsigned char& byte) {
    if (!connectUsart()) return -2;
    const int n = serial_read(mPort, &byte, 1, kByteWaitMs);
    if (n < 0) {
        printf("Error while vesk_ll_read %s\n", strerror(errno));
        return -2;
    }
    // A read time-out becomes -1, the interface's result for no byte.
    return n == 0 ? -1 : 0;
}

int FerroxUpdaterIntegration::low_level_flush() {
    // Each byte already left in low_level_write, so nothing is held here.
    return 0;
}

void FerroxUpdaterIntegration::low_level_deinit() {
    // Without a port record (never connected) there is no power cycle, but the transport is still
    // marked released.
    if (mPort != nullptr) ferrox_power_handler(mPort, 0, 0);
    mReleased = true;
}

int FerroxUpdaterIntegration::scan_enable(int flag) {
    // write_int gives 0 on success; this turns that into 1 and a failure into 0.
    return write_int(kScanEnableNode, flag != 0 ? 1 : 0) == 0 ? 1 : 0;
}

int FerroxUpdaterIntegration::ferrox_verify_ack(const unsigned char* data, unsigned length) {
    // No data, or fewer than four bytes, is a failure (0) and logs nothing.
    if (data == nullptr || length < 4) return 0;
    const bool ok = data[0] == 0xF5 && data[1] == 0x82 && data[2] == 0x00 && data[3] == 0x00;
    if (ok) {
        ALOGD("\nferrox_enter_bootloader() OK\n");
    } else {
        ALOGD("\nferrox_enter_bootloader() Failure\n");
    }
    return ok ? 1 : 0;
}

} // namespace fz
