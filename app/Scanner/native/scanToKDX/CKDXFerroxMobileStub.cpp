/*
 * Provides the scan-engine hardware glue for the KDX library: small helpers read and write one
 * integer in sysfs-style nodes, and each path is resolved under cv::devicePath. CKDXFerroxIO
 * drives one active-low control line through such a node. CKDXFerroxMobileStub asserts at
 * construction that the UART and three control nodes are readable and writable, then writes 0 to
 * the power node. HardwareReset writes 1 to that node and waits 20 ms, and GetIOHandler hands out
 * the scan-enable and illumination line objects it owns.
 */
#include "CKDXFerroxMobileStub.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <android-base/unique_fd.h>

#include "cv/clock.h"
#include "cv/device_root.h"
#include "cv/stream.h"
#include "scan_to_kdx_log.h"

namespace scantokdx {

namespace {

constexpr const char* kTag = "CV-CKDXFerroxMobileStub";
constexpr const char* kUartPort = "/dev/ttyO3";
constexpr size_t kIntTextSize = 4;
// dst in sysfs_read needs kMaxNodeText + 1 bytes for the terminating NUL.
constexpr unsigned kMaxNodeText = 10;

// Reads the node's first line, at most `len` characters, into `dst` (NUL-terminated); the
// number of characters read, or -1.
int sysfs_read(const char* path, char* dst, unsigned len) {
    FILE* file = cv_open_stream(rooted(path).c_str(), O_RDONLY);
    if (file == nullptr) {
        KDX_LOGE("sysfs_read: cannot open %s", path);
        return -1;
    }
    unsigned count = 0;
    int c;
    // Reading stops at len characters, EOF or the first newline, so "1\n" yields count 1 and dst
    // "1".
    while (count < len && (c = fgetc(file)) != EOF && c != '\n') {
        dst[count++] = static_cast<char>(c);
    }
    dst[count] = '\0';
    if (ferror(file)) {
        KDX_LOGE("sysfs_read: error while reading file %s , errno: %d", path, errno);
        clearerr(file);
        fclose(file);
        return -1;
    }
    fclose(file);
    return static_cast<int>(count);
}

} // namespace

std::string rooted(const char* path) {
    return cv::devicePath(path);
}

void checkNodes(const NodeCheck* checks, size_t count, const char* tag) {
    for (size_t i = 0; i < count; ++i) {
        const std::string node = rooted(checks[i].path);
        if (access(node.c_str(), F_OK) != 0 || access(node.c_str(), R_OK) != 0 ||
            (checks[i].writable && access(node.c_str(), W_OK) != 0)) {
            // Aborts through Android's assert, with the node path formatted into the message's %s.
            __android_log_assert(checks[i].condition, tag, checks[i].message, checks[i].path);
        }
    }
}

bool write_int(const char* path, int value) {
    // Holds at most three characters plus NUL, so 1000 is truncated by snprintf to "100".
    char text[kIntTextSize] = {};
    snprintf(text, sizeof(text), "%d", value);
    // Plain files stand in for nodes in tests; truncating keeps them one value long.
    android::base::unique_fd fd(
            open(rooted(path).c_str(), O_RDWR | O_TRUNC | O_NOCTTY | O_CLOEXEC));
    if (!fd.ok()) {
        KDX_LOGE("write_int open fail, path=%s\n", path);
        return false;
    }
    // All four bytes are written, including the NUL padding, so 1 is sent as '1' followed by three
    // zero bytes.
    const ssize_t written = write(fd.get(), text, sizeof(text));
    if (written < 0) {
        KDX_LOGE("write_int write fail, path=%s, val=%d\n", path, value);
    }
    // A short write returns false without logging.
    return written == static_cast<ssize_t>(sizeof(text));
}

bool read_int(const char* path, int* value) {
    char text[kMaxNodeText + 1];
    const int count = sysfs_read(path, text, kMaxNodeText);
    if (count < 0) return false;
    // An empty first line counts as failure.
    if (count == 0) {
        KDX_LOGE("read_int: sysfs_read error for %s", path);
        return false;
    }
    if (text[0] == '\0') {
        KDX_LOGW("read_int: sysfs_read returned an empty string for %s", path);
    }
    errno = 0;
    char* end = nullptr;
    const long parsed = strtol(text, &end, 10);
    // Text with no leading digits, such as "abc", reads as 0 and succeeds.
    if (end == text) {
        KDX_LOGW("read_int: strtol no conversion for %s", path);
        *value = 0;
        return true;
    }
    // Trailing characters such as "12 " fail here, as do values outside int.
    if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX || *end != '\0') {
        KDX_LOGE("read_int: strtol parsing failure for %s", path);
        return false;
    }
    *value = static_cast<int>(parsed);
    return true;
}

} // namespace scantokdx

using namespace scantokdx;

CKDXFerroxIO::CKDXFerroxIO(const char* path) : mPath(path) {}

CKDXFerroxIO::~CKDXFerroxIO() {
    KDX_TRACE(kTag);
}

void CKDXFerroxIO::SetState(KDX_Scanengine_usart_control_value state) {
    // Active low.
    if (state == KDX_USART_INACTIVE) {
        // Any state other than these two writes nothing.
        write_int(mPath.c_str(), 1);
    } else if (state == KDX_USART_ACTIVE) {
        write_int(mPath.c_str(), 0);
    }
}

KDX_Scanengine_usart_control_value CKDXFerroxIO::GetState() {
    KDX_TRACE(kTag);
    int value;
    if (!read_int(mPath.c_str(), &value)) {
        KDX_LOGE("GetState: error while read_int");
        // A failed read reports the line as inactive.
        return KDX_USART_INACTIVE;
    }
    // Only 0 means active. Every other value reads as inactive.
    return value == 0 ? KDX_USART_ACTIVE : KDX_USART_INACTIVE;
}

namespace {

// Checked in this order at construction.
const NodeCheck kFerroxChecks[] = {
        {kUartPort, true,
         "access(FERROX_FILE_UART_PORT, F_OK) != 0 || access(FERROX_FILE_UART_PORT, R_OK) != 0 "
         "|| access(FERROX_FILE_UART_PORT, W_OK) != 0",
         "Permission error on UART %s"},
        {kPowerEnablePath, true,
         "access(FERROX_POWER_PATH , F_OK) != 0 || access(FERROX_POWER_PATH , R_OK) != 0 || "
         "access(FERROX_POWER_PATH , W_OK) != 0",
         "Permission error on SCANNER_PATH %s"},
        {kLaserEnablePath, true,
         "access(FERORX_ILLUMINATION_ENABLE_PATH, F_OK) != 0 || "
         "access(FERORX_ILLUMINATION_ENABLE_PATH, R_OK) != 0 || "
         "access(FERORX_ILLUMINATION_ENABLE_PATH, W_OK) != 0",
         "Permission error on ILLUMINATION_PATH %s"},
        {kScanEnablePath, true,
         "access(FERORX_SCANNER_ENABLE_PATH, F_OK) != 0 || access(FERORX_SCANNER_ENABLE_PATH, "
         "R_OK) != 0 || access(FERORX_SCANNER_ENABLE_PATH, W_OK) != 0",
         "Permission error on ENABLE_PATH %s"},
};

} // namespace

// Each of the four nodes is checked for existence, read access and write access, and a failure
// aborts with the condition text and message from its entry.
CKDXFerroxMobileStub::CKDXFerroxMobileStub()
    : mScanEnable(kScanEnablePath), mIllumination(kLaserEnablePath) {
    KDX_TRACE(kTag);
    checkNodes(kFerroxChecks, kTag);
    // The engine starts switched off.
    const bool PowerOk = write_int(kPowerEnablePath, 0);
    // A failed power write aborts construction.
    if (!PowerOk) __android_log_assert("!PowerOk", kTag, "Cannot control Ferrox");
}

CKDXFerroxMobileStub::~CKDXFerroxMobileStub() {
    KDX_TRACE(kTag);
}

void CKDXFerroxMobileStub::GetUsartPortName(KDX_CHAR* name) {
    KDX_TRACE(kTag);
    // The caller's buffer must hold at least 11 bytes: ten characters plus the NUL.
    memcpy(name, kUartPort, strlen(kUartPort) + 1);
}

void CKDXFerroxMobileStub::HardwareReset() {
    KDX_TRACE(kTag);
    write_int(kPowerEnablePath, 1);
    // Gives the engine 20 ms after power-on before returning.
    cv_sleep_ms(20);
}

IKDX_USART_ScanengineIO* CKDXFerroxMobileStub::GetIOHandler(KDX_Scanengine_usart_control line) {
    switch (line) {
        case KDX_USART_SCANNER_ENABLE:
            // The returned pointers refer to members and are valid only while this stub lives.
            return &mScanEnable;
        case KDX_USART_ILLUMINATION:
            return &mIllumination;
        default:
            // Any other line has no handler.
            return nullptr;
    }
}
