/*
 * Carries out the byte-level operations: one character written to the power_enable node, the
 * update file held as an owned descriptor, and I2C messages through the engine channel. Every
 * failure goes through Error, which throws std::runtime_error by default, or answers false after
 * ThrowExceptions(false). SendReceiveWithChecksum builds a checksummed frame in a stack buffer and
 * passes it to SendReceive.
 */
#include "low_level_access.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <stdexcept>

#include <android-base/file.h>

#include "cv/clock.h"
#include "cv/device_root.h"
#include "engine_channel.h"
#include "engine_records.h"
#include "input_file.h"

namespace QZ2 {

namespace {

constexpr char kPowerNode[] = "/sys/devices/platform/cv-scan/power_enable";
// SendReceiveWithChecksum builds its frame here.
constexpr uint32_t kChecksumFrameMax = 32;

} // namespace

LowLevelAccess::LowLevelAccess() = default;

LowLevelAccess::~LowLevelAccess() {
    if (mUpdateFd >= 0) close(mUpdateFd);
}

bool LowLevelAccess::writePower(char value, const char* initError) {
    const int fd = open(cv::devicePath(kPowerNode).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    // Only a failed open goes through Error; a failed write answers false without raising.
    if (fd < 0) return Error(initError);
    const bool written = write(fd, &value, 1) == 1;
    close(fd);
    return written;
}

bool LowLevelAccess::EnablePower(bool on) {
    return writePower(on ? '1' : '0', "EnablePower() init");
}

bool LowLevelAccess::ResetPower() {
    return writePower('2', "ResetPower() init");
}

bool LowLevelAccess::SetUpdateFile(const char* path) {
    // Any previously set file is closed first; on failure mUpdateFd stays -1, so later reads
    // report that no file is set.
    if (mUpdateFd >= 0) close(mUpdateFd);
    mUpdateFd = qz2_input::openRegularFile(path);
    if (mUpdateFd < 0) return Error("can't open input file");
    return true;
}

int64_t LowLevelAccess::GetUpdateFileLength() {
    if (mUpdateFd < 0) return Error("no update file set");
    // Seeks to the end to learn the size, then back to 0, so the next GetUpdateFileBuffer reads
    // from the start.
    const off_t size = lseek(mUpdateFd, 0, SEEK_END);
    if (size < 0 || lseek(mUpdateFd, 0, SEEK_SET) != 0) return Error("can't seek input file");
    return size;
}

bool LowLevelAccess::GetUpdateFileBuffer(uint8_t* buffer, uint32_t size) {
    if (mUpdateFd < 0) return Error("no update file set");
    if (!android::base::ReadFully(mUpdateFd, buffer, size)) return Error("can't read input file");
    return true;
}

bool LowLevelAccess::SendReceive(const uint8_t* send, uint16_t sendCount, uint8_t* receive,
                                 uint16_t receiveLength, uint32_t delayMs) {
    if (send != nullptr && sendCount != 0 && !qz2_channel::WriteCmd(send, sendCount)) {
        return Error("I2C writing");
    }
    if (receive != nullptr && receiveLength != 0) {
        // The delay is spent only when a reply is read, and always before the read.
        if (delayMs != 0) cv_sleep_ms(delayMs);
        if (!qz2_channel::ReadCmd(receive, receiveLength)) return Error("I2C reading");
    }
    return true;
}

bool LowLevelAccess::SendReceiveWithChecksum(const uint8_t* frame, uint32_t length,
                                             uint8_t* receive, uint16_t receiveLength,
                                             uint32_t delayMs) {
    // The length counts the address byte that is skipped. For example, length 5 copies bytes 1 to
    // 4 and adds their checksum as the fifth byte. The 32-byte cap keeps out within bounds.
    if (frame == nullptr || length == 0 || length > kChecksumFrameMax) {
        return Error("I2C writing");
    }
    uint8_t out[kChecksumFrameMax];
    const uint8_t count = static_cast<uint8_t>(length - 1);
    memcpy(out, frame + 1, count);
    out[count] = GetChecksum(out, count);
    return SendReceive(out, static_cast<uint16_t>(length), receive, receiveLength, delayMs);
}

bool LowLevelAccess::Error(const char* message) {
    if (mThrowExceptions) throw std::runtime_error(message);
    return false;
}

void LowLevelAccess::ThrowExceptions(bool on) {
    mThrowExceptions = on;
}

} // namespace QZ2
