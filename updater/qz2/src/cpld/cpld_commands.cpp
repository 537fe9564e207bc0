// The CPLD command table, the engine bridge and one function per CPLD command.
#include "cpld/cpld_commands.h"

#include <string.h>

#include "cv/clock.h"
#include "update_sessions.h"

// clang-format off
CpldCommand cmdDataTable[kCpldCommandCount] = {
    {"IDCODE_PUB          ", 0xE0, {0x00, 0x00, 0x00}, 3, 0, 0x0000, 4, nullptr, nullptr},
    {"ISC_ENABLE          ", 0xC6, {0x08, 0x00, 0x00}, 2, 0, 0x0000, 0, nullptr, nullptr},
    {"LSC_CHECK_BUSY      ", 0xF0, {0x00, 0x00, 0x00}, 3, 0, 0x0080, 1, nullptr, nullptr},
    {"LSC_READ_STATUS     ", 0x3C, {0x00, 0x00, 0x00}, 3, 0, 0x3000, 4, nullptr, nullptr},
    {"ISC_ERASE           ", 0x0E, {0x0F, 0x00, 0x00}, 3, 0, 0x0000, 0, nullptr, nullptr},
    {"LSC_ERASE_TAG       ", 0xCB, {0x00, 0x00, 0x00}, 3, 0, 0x0000, 0, nullptr, nullptr},
    {"LSC_INIT_ADDRESS    ", 0x46, {0x00, 0x00, 0x00}, 3, 0, 0x0000, 0, nullptr, nullptr},
    {"LSC_WRITE_ADDRESS   ", 0xB4, {0x00, 0x00, 0x00}, 3, 4, 0x0000, 0, nullptr, nullptr},
    {"LSC_PROG_INCR_NV    ", 0x70, {0x00, 0x00, 0x01}, 3, 16, 0x0000, 0, nullptr, nullptr},
    {"LSC_INIT_ADDR_NVCM1 ", 0x47, {0x00, 0x00, 0x00}, 3, 0, 0x0000, 0, nullptr, nullptr},
    {"LSC_PROG_TAG        ", 0xC9, {0x00, 0x00, 0x01}, 3, 16, 0x0000, 0, nullptr, nullptr},
    {"ISC_PROGRAM_USERCODE", 0xC2, {0x00, 0x00, 0x00}, 3, 4, 0x0000, 0, nullptr, nullptr},
    {"USERCODE            ", 0xC0, {0x00, 0x00, 0x00}, 3, 0, 0x0000, 4, nullptr, nullptr},
    {"LSC_PROG_FEATURE    ", 0xE4, {0x00, 0x00, 0x00}, 3, 8, 0x0000, 0, nullptr, nullptr},
    {"LSC_READ_FEATURE    ", 0xE7, {0x00, 0x00, 0x00}, 3, 0, 0x0000, 8, nullptr, nullptr},
    {"LSC_PROG_FEABITS    ", 0xF8, {0x00, 0x00, 0x00}, 3, 2, 0x0000, 0, nullptr, nullptr},
    {"LSC_READ_FEABITS    ", 0xFB, {0x00, 0x00, 0x00}, 3, 0, 0x0000, 2, nullptr, nullptr},
    {"LSC_READ_INCR_NV    ", 0x73, {0x00, 0xFF, 0xFF}, 3, 0, 0x0000, 16, nullptr, nullptr},
    {"LSC_READ_NVCM1      ", 0xCA, {0x00, 0xFF, 0xFF}, 3, 0, 0x0000, 16, nullptr, nullptr},
    {"ISC_PROGRAM_DONE    ", 0x5E, {0x00, 0x00, 0x00}, 3, 0, 0x0000, 0, nullptr, nullptr},
    {"LSC_PROG_OTP        ", 0xF9, {0x00, 0x00, 0x00}, 3, 1, 0x0000, 0, nullptr, nullptr},
    {"LSC_READ_OTP        ", 0xFA, {0x00, 0x00, 0x00}, 3, 0, 0x0000, 1, nullptr, nullptr},
    {"ISC_DISABLE         ", 0x26, {0x00, 0x00, 0x00}, 2, 0, 0x0000, 0, nullptr, nullptr},
    {"ISC_NOOP            ", 0xFF, {0xFF, 0xFF, 0xFF}, 3, 0, 0x0000, 0, nullptr, nullptr},
    {"LSC_REFRESH         ", 0x79, {0x00, 0x00, 0x00}, 2, 0, 0x0000, 0, nullptr, nullptr},
    {"ISC_PROGRAM_SECURITY", 0xCE, {0x00, 0x00, 0x00}, 3, 0, 0x0000, 0, nullptr, nullptr},
    {"ISC_PROGRAM_SECPLUS ", 0xCF, {0x00, 0x00, 0x00}, 3, 0, 0x0000, 0, nullptr, nullptr},
    {"UIDCODE_PUB         ", 0x19, {0x00, 0x00, 0x00}, 3, 0, 0x0000, 8, nullptr, nullptr},
    {"LSC_BITSTREAM_BURST ", 0x7A, {0x00, 0x00, 0x00}, 3, 16, 0x0000, 0, nullptr, nullptr},
};
// clang-format on

namespace {

// The engine's command processor; the address byte in front of a frame is not sent.
constexpr uint8_t kEngineAddress = 0x5C;
// The enable frame is {0x5C, 0xFA, 1 or 0}. The engine's 4-byte answer is required but its content
// is not inspected.
constexpr uint8_t kEnableCommand = 0xFA;
// A bridge frame is {0x5C, 0x53, n, r} followed by the n command bytes.
constexpr uint8_t kBridgeCommand = 0x53;
constexpr uint16_t kEnableAnswer = 4;
// These are the bytes of a bridge answer that come before the CPLD's r reply bytes and are
// skipped.
constexpr uint16_t kBridgeHeader = 2;
// Busy polls after an erase. With a 10 ms delay this is up to 1501 × 10 = 15010 ms of waiting;
// with 1 ms it is about 1.5 s.
constexpr uint32_t kBusyPolls = 1501;
constexpr uint32_t kCommandSettleMs = 10;
constexpr uint32_t kDisableSettleMs = 200;
constexpr uint32_t kRefreshSettleMs = 1000;

// This returns a reference into the mutable global table, so operands and pointers written through
// it stay there for every later send of that row.
CpldCommand& row(CpldRow r) {
    return cmdDataTable[r];
}

// Sends row `r`; its reply goes to `reply`, which holds `room` bytes (null: the reply is only
// compared or tested). A reply the buffer cannot hold is refused before anything is sent.
int exchange(CpldRow r, uint8_t* reply, size_t room, uint8_t* ready) {
    // `room` is checked only when there is a reply buffer. With a null buffer the reply is still
    // read into the bridge block but is not copied out.
    if (reply != nullptr && row(r).replyLength > room) return 0;
    return sendCpldCommandFromBridgeDevice(&row(r), reply, ready);
}

// The ready flag is discarded, so this suits rows with no reply or rows checked against
// `expected`.
int send(CpldRow r) {
    uint8_t ready = 0;
    return exchange(r, nullptr, 0, &ready);
}

// The delay happens only after a successful send. The send result passes through unchanged, so
// calls can be chained.
int thenWait(int sent, uint32_t ms) {
    if (sent == 1) cv_sleep_ms(ms);
    return sent;
}

} // namespace

using qz2_cpld::sendData;
using qz2_cpld::sendExpecting;

int enableCpld(int on) {
    // Without engine access, 0 is returned before any frame is built.
    if (global_wa == nullptr) return 0;
    const uint8_t frame[] = {kEngineAddress, kEnableCommand, static_cast<uint8_t>(on ? 1 : 0)};
    uint8_t answer[kEnableAnswer];
    return global_wa->SendReceiveWithChecksum(frame, sizeof(frame), answer, sizeof(answer), 0) ? 1
                                                                                               : 0;
}

int EnableHardware() {
    return enableCpld(1);
}

int DisableHardware() {
    return enableCpld(0);
}

int sendProgramCpld(CpldCommandBlock* block) {
    // kMax is 20. The frame holds 4 header bytes plus up to 20 command bytes, and the answer holds
    // 2 header bytes plus up to 20 reply bytes.
    constexpr size_t kMax = sizeof(block->bytes);
    if (global_wa == nullptr || block->length > kMax || block->replyLength > kMax) return 0;
    // Bytes beyond the four header bytes start as zero. Only length + 4 of them are sent.
    uint8_t frame[4 + kMax] = {kEngineAddress, kBridgeCommand, block->length, block->replyLength};
    memcpy(frame + 4, block->bytes, block->length);
    uint8_t answer[kBridgeHeader + kMax];
    if (!global_wa->SendReceiveWithChecksum(
                frame, block->length + 4u, answer,
                static_cast<uint16_t>(kBridgeHeader + block->replyLength), 0)) {
        return 0;
    }
    // The reply overwrites the command bytes in place, so after a successful call `block->bytes`
    // holds the CPLD's r reply bytes.
    memcpy(block->bytes, answer + kBridgeHeader, block->replyLength);
    return 1;
}

int sendCpldCommandFromBridgeDevice(CpldCommand* command, uint8_t* reply, uint8_t* ready) {
    CpldCommandBlock block{};
    // The opcode, then `count` operand bytes, then the data. LSC_PROG_INCR_NV gives 1 + 3 + 16 =
    // 20, exactly the size of the block's buffer.
    const size_t length = 1u + command->count + command->dataLength;
    if (command->count > sizeof(command->operands) || length > sizeof(block.bytes) ||
        command->replyLength > sizeof(block.bytes) ||
        (command->dataLength != 0 && command->data == nullptr)) {
        return 0;
    }
    block.length = static_cast<uint8_t>(length);
    block.replyLength = command->replyLength;
    block.bytes[0] = command->opcode;
    memcpy(block.bytes + 1, command->operands, command->count);
    if (command->dataLength != 0) {
        memcpy(block.bytes + 1 + command->count, command->data, command->dataLength);
    }
    if (sendProgramCpld(&block) != 1) return 0;
    const uint8_t r = command->replyLength;
    // A row with no reply succeeds as soon as the bridge exchange succeeds.
    if (r == 0) return 1;
    if (reply != nullptr) memcpy(reply, block.bytes, r);
    // Up to the first four reply bytes are packed big-endian and tested against the mask. For
    // LSC_CHECK_BUSY (r = 1, mask 0x0080), the CPLD is ready when bit 7 of its single byte is 0. A
    // busy answer still returns 1; only *ready tells the two apart.
    if (command->busyMask != 0) {
        uint32_t value = 0;
        for (uint8_t i = 0; i < r && i < 4; ++i)
            value = value << 8 | block.bytes[i];
        if (ready != nullptr) *ready = (value & command->busyMask) == 0 ? 1 : 0;
        return 1;
    }
    // A reply row with no `expected` set returns 0. Otherwise the first r reply bytes must equal
    // the expected bytes.
    return command->expected != nullptr && memcmp(block.bytes, command->expected, r) == 0 ? 1 : 0;
}

int XcpldDeviceVerifyID(const uint8_t id[4]) {
    // The 4-byte IDCODE reply is compared with `id`.
    return sendExpecting(IDCODE_PUB, id, 4);
}

int XcpldDeviceIscEnableCommand(const uint8_t operands[2]) {
    // The two operands stay in the table row. The row's count is 2, so its third operand byte is
    // never sent.
    memcpy(row(ISC_ENABLE).operands, operands, 2);
    return thenWait(send(ISC_ENABLE), kCommandSettleMs);
}

namespace qz2_cpld {

int sendData(CpldRow r, const uint8_t* bytes, size_t count) {
    // Only dataLength bytes are sent, so `count` may be larger but not smaller.
    if (row(r).dataLength > count) return 0;
    // The pointer is set only for this one send and cleared after it. A later send of the row
    // without sendData is refused by the null-data check.
    row(r).data = bytes;
    const int sent = send(r);
    row(r).data = nullptr;
    return sent;
}

int sendExpecting(CpldRow r, const uint8_t* bytes, size_t count) {
    // replyLength bytes of the reply are compared, so `bytes` must hold at least that many.
    if (row(r).replyLength > count) return 0;
    row(r).expected = bytes;
    const int sent = send(r);
    row(r).expected = nullptr;
    return sent;
}

int pollBusy(uint32_t polls, uint32_t delayMs) {
    // Starting at 1 means zero polls return success without sending anything.
    int sent = 1;
    for (uint32_t i = 0; i < polls; ++i) {
        uint8_t reply[1];
        uint8_t ready = 0;
        sent = exchange(LSC_CHECK_BUSY, reply, sizeof(reply), &ready);
        // The loop stops on a failed send or a ready answer. If the CPLD never reports ready, the
        // last successful send gives 1.
        if (sent != 1 || ready) break;
        if (delayMs != 0) cv_sleep_ms(delayMs);
    }
    return sent;
}

} // namespace qz2_cpld

int XcpldDeviceEraseCommandAndCheckBusy(uint8_t operand, uint32_t delayMs) {
    const uint8_t operands[3] = {operand, 0x00, 0x00};
    // The operand goes in the first byte, for example 0x0C or 0x01 from the programming sequence.
    // The other two bytes are zero.
    memcpy(row(ISC_ERASE).operands, operands, sizeof(operands));
    if (send(ISC_ERASE) != 1) return 0;
    // A CPLD that never reports ready is not an error here.
    return qz2_cpld::pollBusy(kBusyPolls, delayMs) == 1 ? 1 : 0;
}

int XcpldDeviceReadStatusCommand(uint32_t expected, uint32_t mask) {
    uint8_t reply[4] = {}; // a shorter reply leaves the low bytes 0
    uint8_t ready = 0;
    // The ready flag is set from the row's own mask but not used here. Only the masked status
    // compared with `expected` decides the result.
    if (exchange(LSC_READ_STATUS, reply, sizeof(reply), &ready) != 1) return 0;
    const uint32_t status = uint32_t{reply[0]} << 24 | uint32_t{reply[1]} << 16 |
                            uint32_t{reply[2]} << 8 | reply[3];
    // With mask 0x3000 and expected 0, the check passes only when status bits 12 and 13 are both
    // clear.
    return (status & mask) == expected ? 1 : 0;
}

int XcpldDeviceInitAddressCommand() {
    return send(LSC_INIT_ADDRESS);
}

int XcpldDeviceProgUserCode(const uint8_t code[4]) {
    // The four code bytes are sent as data, followed by a 10 ms wait on success.
    if (thenWait(sendData(ISC_PROGRAM_USERCODE, code, 4), kCommandSettleMs) != 1) return 0;
    XcpldDeviceReadStatusCommand(0, row(LSC_READ_STATUS).busyMask); // result only
    // Success means the USERCODE read back equals the code just programmed.
    return sendExpecting(USERCODE, code, 4);
}

int XcpldDeviceProgramDoneCommand() {
    return send(ISC_PROGRAM_DONE);
}

int XcpldDeviceProgramSecurity() {
    return send(ISC_PROGRAM_SECURITY);
}

int XcpldDeviceProgramSecurityPlus() {
    return send(ISC_PROGRAM_SECPLUS);
}

int XcpldDeviceIscSecureCommand(uint8_t setting) {
    // Any setting other than 1 is a successful no-op.
    if (setting != 1) return 1;
    // The second security command is not sent when the first one fails.
    if (XcpldDeviceProgramSecurity() != 1 || XcpldDeviceProgramSecurityPlus() != 1) {
        return kCpldCommandFailed;
    }
    return 1;
}

int XcpldDeviceIscDisableCommand() {
    // This waits 200 ms after a successful disable.
    return thenWait(send(ISC_DISABLE), kDisableSettleMs);
}

int XcpldDeviceRefreshCommand() {
    // This waits a full second after a successful refresh.
    return thenWait(send(LSC_REFRESH), kRefreshSettleMs);
}

int XcpldDeviceProgFeatureRow(const uint8_t featureRow[8]) {
    // Eight feature-row bytes are sent as data, then a 10 ms wait.
    return thenWait(sendData(LSC_PROG_FEATURE, featureRow, 8), kCommandSettleMs);
}

int XcpldDeviceProgFeaBit(const uint8_t bits[2]) {
    return thenWait(sendData(LSC_PROG_FEABITS, bits, 2), kCommandSettleMs);
}

int XcpldDeviceGetFeatureRow(const uint8_t featureRow[8]) {
    // This is a read-back compare: 1 only when the CPLD's 8 bytes equal `featureRow`.
    return sendExpecting(LSC_READ_FEATURE, featureRow, 8);
}

int XcpldDeviceGetFeaBit(const uint8_t bits[2]) {
    return sendExpecting(LSC_READ_FEABITS, bits, 2);
}

int XcpldDeviceUpdateFeaFeatureData(const uint8_t bits[2], const uint8_t featureRow[8]) {
    // Both comparisons run, but their results are dropped and the function reports 1.
    XcpldDeviceGetFeaBit(bits);
    XcpldDeviceGetFeatureRow(featureRow);
    return 1;
}
