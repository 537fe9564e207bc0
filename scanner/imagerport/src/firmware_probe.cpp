// Firmware-generation probe of the QUARZO2 engines: older application firmware delivers a bad
// first frame after every preview restart.
#include <stdlib.h>
#include <string.h>

#include <log/log.h>

#include "engine_channel.h"

namespace imagerport {

namespace {

constexpr uint8_t kGetCameraParam = 0x40;
constexpr uint8_t kApplicationFirmwareVersion[] = {0x24, 0x4E};
constexpr uint8_t kAccepted = 0x80;
constexpr uint8_t kNack = 0x82;
constexpr uint8_t kChecksumError = 0x84;
constexpr size_t kReplyHeader = 4; // command, status, two echoed parameter bytes
constexpr size_t kVersionLength = 8;
constexpr uint8_t kFiller = 0xFF;
constexpr char kNewFirmware[] = "1.2.0.1";

// The next dotted part of `s` as a number (0 when `s` has no more parts), advancing `s`.
unsigned long nextPart(const char*& s) {
    // Parts are read with strtoul: a part without leading digits counts as 0 and its text is
    // skipped up to the next dot, so each call moves s forward and compareVersions always ends.
    if (*s == '\0') return 0;
    char* end;
    const unsigned long value = strtoul(s, &end, 10);
    s = end;
    while (*s != '\0' && *s != '.')
        ++s;
    if (*s == '.') ++s;
    return value;
}

} // namespace

uint8_t frameChecksum(const uint8_t* bytes, size_t count) {
    // The sum is kept to 16 bits and then negated: for the probe's 0x40 0x24 0x4E the sum is 0xB2
    // and the checksum 0x4E, so all four bytes add up to 0x100, whose low byte is 0.
    uint16_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = static_cast<uint16_t>(sum + bytes[i]);
    return static_cast<uint8_t>(-sum);
}

int compareVersions(const char* a, const char* b) {
    while (*a != '\0' || *b != '\0') {
        const unsigned long x = nextPart(a);
        const unsigned long y = nextPart(b);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool isNewQuarzo2FW() {
    const uint8_t p0 = kApplicationFirmwareVersion[0];
    const uint8_t p1 = kApplicationFirmwareVersion[1];
    uint8_t frame[] = {kGetCameraParam, p0, p1, 0};
    frame[3] = frameChecksum(frame, 3);
    // The request is the command, the two parameter bytes and the checksum; the reply comes back
    // through a separate read of a fixed 12 bytes.
    if (!WriteCmd(kEngineAddress, frame, sizeof(frame))) {
        ALOGE("isNewQuarzo2FW : Write failed!");
        return false;
    }

    uint8_t reply[kReplyHeader + kVersionLength] = {};
    if (!ReadCmd(kEngineAddress, reply, sizeof(reply))) {
        ALOGE("isNewQuarzo2FW : Read failed!");
        return false;
    }
    // The reply must echo the command and both parameter bytes with the accepted status; a NACK or
    // checksum status is named in the log, and any other mismatch only dumps the four header
    // bytes.
    if (reply[0] != kGetCameraParam || reply[1] != kAccepted || reply[2] != p0 || reply[3] != p1) {
        if (reply[1] == kNack) {
            ALOGE("Got NACK on %02X %02X", p0, p1);
        } else if (reply[1] == kChecksumError) {
            ALOGE("Checksum error on %02X %02X", p0, p1);
        }
        for (size_t i = 0; i < kReplyHeader; ++i)
            ALOGE("cmd_buf[%d]\t= %02X", static_cast<int>(i), reply[i]);
        return false;
    }

    // Trailing 0xFF bytes are dropped as filler; a seven-character version followed by one 0xFF
    // keeps length 7.
    size_t length = kVersionLength;
    while (length > 0 && reply[kReplyHeader + length - 1] == kFiller)
        --length;
    if (length == 0) {
        ALOGE("Got only 0xFF values! Expect empty result for %02X %02X, skipping result", p0, p1);
        return false;
    }
    // One byte longer than the field and zeroed, so the copied text always ends in a terminator.
    char version[kVersionLength + 1] = {};
    memcpy(version, reply + kReplyHeader, length);

    const bool isNew = compareVersions(version, kNewFirmware) >= 0;
    if (!isNew) ALOGW("Skipping 1st frame always");
    return isNew;
}

} // namespace imagerport
