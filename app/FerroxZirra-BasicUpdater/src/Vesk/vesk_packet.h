// Packets of the engine command protocol: start byte 0x20, flags, length, opcode, payload
// and a CRC-16/MODBUS check value, every byte after the start escaped.
#pragma once

#include <stdint.h>

namespace fz {

// Opcodes.
constexpr uint8_t kVeskOpOpen = 0x21;
constexpr uint8_t kVeskOpClose = 0x22;
constexpr uint8_t kVeskOpStart = 0x23;
constexpr uint8_t kVeskOpStop = 0x24;
constexpr uint8_t kVeskOpSuspend = 0x25;
constexpr uint8_t kVeskOpResume = 0x26;
constexpr uint8_t kVeskOpEngineRequest = 0x27; // reply the client answers with 0x2C
constexpr uint8_t kVeskOpOpenConfig = 0x28;
constexpr uint8_t kVeskOpCloseConfig = 0x29;
constexpr uint8_t kVeskOpSetProperty = 0x2A;
constexpr uint8_t kVeskOpGetProperty = 0x2B;
constexpr uint8_t kVeskOpRequestAnswer = 0x2C;
constexpr uint8_t kVeskOpAck = 0x2D;
constexpr uint8_t kVeskOpNak = 0x2E;
constexpr uint8_t kVeskOpRestart = 0x2F;
constexpr uint8_t kVeskOpAimOff = 0x30;
constexpr uint8_t kVeskOpAimOn = 0x31;
constexpr uint8_t kVeskOpRestoreDefault = 0x32;
constexpr uint8_t kVeskOpShutdown = 0x33;
constexpr uint8_t kVeskOpGetDataSync = 0x34;
constexpr uint8_t kVeskOpOpenFile = 0x35;
constexpr uint8_t kVeskOpWriteFile = 0x36;
constexpr uint8_t kVeskOpReadFile = 0x37;
constexpr uint8_t kVeskOpCloseFile = 0x38;
constexpr uint8_t kVeskOpGlobalEnable = 0x39;
constexpr uint8_t kVeskOpGlobalDisable = 0x3A;
constexpr uint8_t kVeskOpRestoreFactory = 0x3C;
constexpr uint8_t kVeskOpSetExtendedProperty = 0x3D;
constexpr uint8_t kVeskOpGetExtendedProperty = 0x3E;

// Largest payload the two-byte length field can announce.
constexpr uint32_t kVeskMaxPayload = 0xFFFF;

} // namespace fz

// One packet exchange; zero-filled by every user before use.
struct _Msg_Param {
    const unsigned char* tx_data; // may be null when tx_length is 0
    unsigned char* rx_buffer;
    uint32_t tx_length;
    uint32_t rx_length; // in: capacity of rx_buffer; out: payload bytes stored
    uint8_t opcode;
    uint8_t reply_opcode;
    uint8_t reply_flags;
};

// Sends one packet. 0, the first failing transport result, or -3 for a payload the
// length field cannot announce (or a null payload with a length).
int write_pkt(_Msg_Param* msg);

// Receives one packet into rx_buffer. 0, a transport result (-1, -2), -22 check value
// mismatch, -23 length at its form's limit, -24 payload over the capacity.
int read_pkt(_Msg_Param* msg);
