// Shared set-up of the CPLD tests: JEDEC files written as text with their checksums computed by
// hand, and the engine's frames cut into CPLD commands.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "qz2_test_support.h"

namespace qz2test {

// One fuse line: the bits of each byte from bit 7 down ("10000000" for 0x80), then CR LF. The
// data file holds the bytes as given; the fuse checksum adds each byte with its bits reversed.
inline std::string fuseLine(const Bytes& row) {
    std::string line;
    for (uint8_t byte : row) {
        for (int bit = 7; bit >= 0; --bit)
            line += (byte >> bit & 1) ? '1' : '0';
    }
    return line + "\r\n";
}

// Rows of the test files (fuse checksum contributions in the comments).
const Bytes kRowA = {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                     0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
const Bytes kRowB = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                     0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}; // A + B: 0x0FF1
const Bytes kRowC(16, 0xFF);                                          // 0x0FF0
const Bytes kRowD(16, 0x0F);                                          // 0x0F00

// STX, an empty design note, the fields, the "C" field, ETX and the transmission checksum.
inline std::string jedecText(const std::string& fields, const std::string& fuseChecksum,
                             const std::string& transmissionChecksum) {
    return "\x02*\r\n" + fields + "C" + fuseChecksum + "*\r\n\x03" + transmissionChecksum + "\r\n";
}

// User code 12 34 56 78; feature row 80 40 20 10 08 04 02 01, feature bits 80 03.
inline std::string settingFields(char security) {
    return std::string("QP32*\r\nQF512*\r\nG") + security +
           "*\r\nF0*\r\n"
           "NOTE User Electronic Signature Data*\r\nUH12345678*\r\n"
           "NOTE FEATURE_ROW*\r\n"
           "E1000000001000000001000000001000000001000000001000000001000000001\r\n"
           "1100000000000001*\r\n";
}

// Rows A and B in NVCM0 at 0; rows C and D after " END CONFIG DATA" at 256 (not stored).
inline std::string goodFields(char security = '0') {
    return settingFields(security) + "L000\r\n" + fuseLine(kRowA) + fuseLine(kRowB) +
           "*\r\nNOTE END CONFIG DATA*\r\nL256\r\n" + fuseLine(kRowC) + fuseLine(kRowD) + "*\r\n";
}

// Fuse checksum 0x2EE1; transmission checksum 0x935B (security 0) or 0x935C (security 1).
inline std::string goodJedec(char security = '0') {
    return jedecText(goodFields(security), "2EE1", security == '0' ? "935B" : "935C");
}

// The CPLD command of every bridge frame (53 n r, command, checksum) written, in order.
inline std::vector<Bytes> bridgeCommands(const std::vector<cvtest::I2cMessage>& messages) {
    std::vector<Bytes> commands;
    for (const cvtest::I2cMessage& m : messages) {
        if (m.isRead() || m.bytes.size() < 5 || m.bytes[0] != 0x53) continue;
        commands.emplace_back(m.bytes.begin() + 3, m.bytes.end() - 1);
    }
    return commands;
}

// The opcodes of those commands.
inline Bytes bridgeOpcodes(const std::vector<cvtest::I2cMessage>& messages) {
    Bytes opcodes;
    for (const Bytes& command : bridgeCommands(messages))
        opcodes.push_back(command[0]);
    return opcodes;
}

} // namespace qz2test
