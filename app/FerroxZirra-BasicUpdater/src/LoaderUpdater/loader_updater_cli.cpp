/*
 * Encodes bootloader command frames into a caller's buffer and decodes the bootloader's answers,
 * all through one process-wide codec object. A session calls Open to set up the 16-bit CRC. For
 * each exchange it then sets the output buffer, fills one command and moves those bytes itself. It
 * feeds received bytes to CheckAnswer until that returns 1, then reads the fields with the
 * matching CheckAnswer_* method. A command frame is start byte, flags, a 16-bit big-endian length,
 * the command id, fixed arguments, optional data and a check value; a heartbeat is only start and
 * flags. The toggle bit, silent mode and the last accepted answer are state that all these calls
 * share.
 */
#include "LoaderUpdater/loader_updater_cli.h"

#include <string.h>

#include <initializer_list>

#include "Common/byte_order.h"

namespace {

// Flags of a command frame.
constexpr uint8_t kFlagCheckValue = 0x01;
constexpr uint8_t kFlagHeartbeat = 0x02;
constexpr uint8_t kFlagSilent = 0x04;
// kFlagToggle follows IncrementCommandCnt; kFlagAnswer marks frames that come from the bootloader,
// and CheckAnswer rejects any frame without it.
constexpr uint8_t kFlagToggle = 0x40;
constexpr uint8_t kFlagAnswer = 0x80;

// The length field is 16 bits, so a command's id, fixed arguments and data together may not exceed
// this.
constexpr unsigned long kMaxLengthField = 0xFFFF;
// Wait hint reported by every fill outside silent mode; silent mode reports 0 instead.
constexpr unsigned long kWaitHint = 20;
constexpr size_t kHeaderLength = 4; // start, flags, length field
// Bytes of the big-endian CRC-16 that follows a frame whose check-value flag is set.
constexpr size_t kCheckLength = 2;

// Built at load, kept until exit.
CHAL_LoaderUpdater_CLI gCodec;

} // namespace

// Every caller asking for index 0 shares gCodec, and so shares its toggle, output buffer and last
// answer.
ILoaderUpdater_CLI* ILoaderUpdater_CLI::GetInstance(int index) {
    return index == 0 ? &gCodec : nullptr;
}

int CHAL_LoaderUpdater_CLI::GetParam(unsigned long, unsigned char*, unsigned long*, unsigned long) {
    return 0;
}

int CHAL_LoaderUpdater_CLI::SetParam(unsigned long, const void*, unsigned long) {
    return 0;
}

// Starts a session with toggle 0 and silent mode off, and sets up the CRC as 16-bit.
int CHAL_LoaderUpdater_CLI::Open() {
    command_toggle = 0;
    silent_mode = 0;
    int32_t type = fz::kCrcType16;
    // All three CRC calls in the list run, in order, before any result is looked at; the loop then
    // returns the first result that is not 1.
    for (int result : {crc.Create(), crc.Open(), crc.SetProperty(fz::kCrcPropertyType, &type)}) {
        if (result != 1) {
            return result;
        }
    }
    return 1;
}

// The results of the CRC Close and Destroy calls are not checked, so this returns 1 in every case.
int CHAL_LoaderUpdater_CLI::Close() {
    crc.Close();
    crc.Destroy();
    return 1;
}

// Flips the toggle between 0 and 1 rather than counting. Later frames carry the new toggle, and
// CheckAnswer accepts only answers carrying the toggle current when it runs. Call it between
// exchanges, not between a fill and its answer check.
int CHAL_LoaderUpdater_CLI::IncrementCommandCnt() {
    command_toggle = command_toggle ? 0 : 1;
    return 1;
}

// A buffer under 4 bytes cannot hold a frame header. The fills never reset out_length, so without
// a new call here each frame lands after the previous one and its check value covers both.
int CHAL_LoaderUpdater_CLI::SetOutputBuffer(unsigned char* buffer, unsigned long capacity) {
    if (buffer == nullptr || capacity < kHeaderLength) {
        return -1;
    }
    out_buffer = buffer;
    out_capacity = capacity;
    out_length = 0;
    return 1;
}

// Silent frames carry kFlagSilent and report zero wait and expected-answer hints.
int CHAL_LoaderUpdater_CLI::SetSilentMode(int on) {
    silent_mode = on ? 1 : 0;
    return 1;
}

// out_length never exceeds out_capacity, so the subtraction cannot wrap. Once an append of a frame
// fails, later ones are dropped until the next fill clears append_failed, so a fill needs to check
// only once at its end.
void CHAL_LoaderUpdater_CLI::append(const uint8_t* bytes, size_t length) {
    if (append_failed || length > out_capacity - out_length) {
        append_failed = true;
        return;
    }
    if (length > 0) {
        memcpy(out_buffer + out_length, bytes, length);
    }
    out_length += length;
}

// Computes the CRC over every byte in the buffer so far, from offset 0. It takes the first two
// result bytes as a native uint16_t and appends that big-endian. A CRC failure marks the frame as
// failed.
void CHAL_LoaderUpdater_CLI::appendCheckValue() {
    uint8_t value[4] = {};
    if (crc.CalcCRC(out_buffer, out_length, value) != 1) {
        append_failed = true;
        return;
    }
    uint16_t check;
    memcpy(&check, value, sizeof(check));
    uint8_t bytes[kCheckLength];
    fz::storeBe(bytes, check, kCheckLength);
    append(bytes, kCheckLength);
}

// Either pointer may be null. Outside silent mode the caller gets kWaitHint and the expected
// answer size; in silent mode both are 0.
void CHAL_LoaderUpdater_CLI::storeHints(unsigned long* wait, unsigned long* expected,
                                        unsigned long answerSize) {
    if (wait != nullptr) {
        *wait = silent_mode ? 0 : kWaitHint;
    }
    if (expected != nullptr) {
        *expected = silent_mode ? 0 : answerSize;
    }
}

// A heartbeat is 2 bytes, start and flags, with no length field or check value, and its answer is
// expected to be 2 bytes as well.
int CHAL_LoaderUpdater_CLI::FillCommand_HEARTBEAT(unsigned long* count, unsigned long* wait,
                                                  unsigned long* expected) {
    if (out_buffer == nullptr || count == nullptr || out_capacity < kHeaderLength) {
        return -1;
    }
    append_failed = false;
    uint8_t frame[2] = {fz::kLoaderStart, kFlagHeartbeat};
    if (command_toggle) {
        frame[1] |= kFlagToggle;
    }
    if (silent_mode) {
        frame[1] |= kFlagSilent;
    }
    append(frame, sizeof(frame));
    *count = out_length;
    storeHints(wait, expected, 2);
    return append_failed ? -1 : 1;
}

// Shared builder for every non-heartbeat command. The length field counts the command id, the
// fixed arguments and the data. For BeginTransfer, fixed = 2 + 2 = 4, so the frame is 4 header
// bytes + 4 + 2 check bytes = 10 bytes.
int CHAL_LoaderUpdater_CLI::fillCommand(unsigned long* count, const Command& command,
                                        unsigned long* wait, unsigned long* expected) {
    const unsigned long fixed = 2 + command.headLength;
    // The limit is tested as dataLength > max - fixed, which cannot overflow. Null data is allowed
    // only with zero length.
    if (command.dataLength > kMaxLengthField - fixed ||
        (command.data == nullptr && command.dataLength > 0)) {
        return -1;
    }
    const unsigned long lengthField = fixed + command.dataLength;
    // This capacity test leaves out the 2 check bytes; if they don't fit, append marks the frame
    // failed and the call returns -1.
    if (out_buffer == nullptr || count == nullptr || out_capacity < lengthField + kHeaderLength) {
        return -1;
    }
    append_failed = false;
    // Bytes 0-1 are start and flags; bytes 2-3 get the length field and bytes 4-5 the command id,
    // both big-endian.
    uint8_t head[6] = {fz::kLoaderStart, 0};
    if (crc_enabled) {
        head[1] |= kFlagCheckValue;
    }
    if (command_toggle) {
        head[1] |= kFlagToggle;
    }
    if (silent_mode) {
        head[1] |= kFlagSilent;
    }
    fz::storeBe(head + 2, static_cast<uint32_t>(lengthField), 2);
    fz::storeBe(head + 4, command.id, 2);
    append(head, sizeof(head));
    append(command.head, command.headLength);
    append(command.data, command.dataLength);
    if (crc_enabled) {
        appendCheckValue();
    }
    *count = out_length;
    // The expected answer grows by 2 when the frame carries a check value, so an acknowledge
    // answer of 6 bytes becomes 8.
    storeHints(wait, expected, command.answerSize + (crc_enabled ? kCheckLength : 0));
    return append_failed ? -1 : 1;
}

// BeginTransfer, VerifyPresence and Execute send their two bytes as fixed arguments with no data.
// Each expects a 6-byte answer: the header plus a 16-bit status.
int CHAL_LoaderUpdater_CLI::FillCommand_BeginTransfer(unsigned long* count, unsigned char first,
                                                      unsigned char second, unsigned long* wait,
                                                      unsigned long* expected) {
    return fillCommand(count, {fz::kLoaderBeginTransfer, {first, second}, 2, nullptr, 0, 6}, wait,
                       expected);
}

// No arguments, so the length field counts only the 2-byte id.
int CHAL_LoaderUpdater_CLI::FillCommand_EndTransfer(unsigned long* count, unsigned long* wait,
                                                    unsigned long* expected) {
    return fillCommand(count, {fz::kLoaderEndTransfer, {}, 0, nullptr, 0, 6}, wait, expected);
}

int CHAL_LoaderUpdater_CLI::FillCommand_VerifyPresence(unsigned long* count, unsigned char first,
                                                       unsigned char second, unsigned long* wait,
                                                       unsigned long* expected) {
    return fillCommand(count, {fz::kLoaderVerifyPresence, {first, second}, 2, nullptr, 0, 6}, wait,
                       expected);
}

int CHAL_LoaderUpdater_CLI::FillCommand_Execute(unsigned long* count, unsigned char first,
                                                unsigned char second, unsigned long* wait,
                                                unsigned long* expected) {
    return fillCommand(count, {fz::kLoaderExecute, {first, second}, 2, nullptr, 0, 6}, wait,
                       expected);
}

// Fixed arguments are offset then size, each 32-bit big-endian, and size is also the number of
// data bytes appended. The 10-byte answer holds a status and a 32-bit value.
int CHAL_LoaderUpdater_CLI::FillCommand_TransferWrite(unsigned long* count, unsigned long offset,
                                                      unsigned long size, unsigned char* data,
                                                      unsigned long* wait,
                                                      unsigned long* expected) {
    Command command{fz::kLoaderTransferWrite, {}, 8, data, size, 10};
    fz::storeBe(command.head, static_cast<uint32_t>(offset), 4);
    fz::storeBe(command.head + 4, static_cast<uint32_t>(size), 4);
    return fillCommand(count, command, wait, expected);
}

// Sends offset and size with no data; the size hint of 6 covers only the header and status, not
// the data read back.
int CHAL_LoaderUpdater_CLI::FillCommand_TransferRead(unsigned long* count, unsigned long offset,
                                                     unsigned long size, unsigned long* wait,
                                                     unsigned long* expected) {
    Command command{fz::kLoaderTransferRead, {}, 8, nullptr, 0, 6};
    fz::storeBe(command.head, static_cast<uint32_t>(offset), 4);
    fz::storeBe(command.head + 4, static_cast<uint32_t>(size), 4);
    return fillCommand(count, command, wait, expected);
}

// Only the 32-bit id is sent; the answer's parameter data is not counted in the size hint of 6.
int CHAL_LoaderUpdater_CLI::FillCommand_GetParam(unsigned long* count, unsigned long id,
                                                 unsigned long* wait, unsigned long* expected) {
    Command command{fz::kLoaderGetParam, {}, 4, nullptr, 0, 6};
    fz::storeBe(command.head, static_cast<uint32_t>(id), 4);
    return fillCommand(count, command, wait, expected);
}

// Same layout as TransferWrite: id and size as 32-bit big-endian, followed by size data bytes.
int CHAL_LoaderUpdater_CLI::FillCommand_SetParam(unsigned long* count, unsigned long id,
                                                 unsigned long size, unsigned char* data,
                                                 unsigned long* wait, unsigned long* expected) {
    Command command{fz::kLoaderSetParam, {}, 8, data, size, 6};
    fz::storeBe(command.head, static_cast<uint32_t>(id), 4);
    fz::storeBe(command.head + 4, static_cast<uint32_t>(size), 4);
    return fillCommand(count, command, wait, expected);
}

// length includes the trailing 2 check bytes. The CRC is taken over the bytes before them and
// compared with them read big-endian. CheckAnswer passes a total of at least 6 here.
bool CHAL_LoaderUpdater_CLI::checkValueMatches(const uint8_t* frame, size_t length) {
    uint8_t value[4] = {};
    if (crc.CalcCRC(frame, length - kCheckLength, value) != 1) {
        return false;
    }
    uint16_t check;
    memcpy(&check, value, sizeof(check));
    return check == fz::loadBe(frame + length - kCheckLength, kCheckLength);
}

// Skips anything before the first start byte. It returns 2 and sets *answer_length_out to the
// bytes still needed: 1 while fewer than 4 follow the start, otherwise the shortfall. For example,
// a length field of 2 with the check flag gives a total of 8, so with 5 bytes available 3 are
// missing. A null or empty buffer returns 2 without writing answer_length_out.
int CHAL_LoaderUpdater_CLI::CheckAnswer(unsigned char* buffer, unsigned long count,
                                        unsigned long* answer_length_out) {
    if (buffer == nullptr || count == 0) {
        return 2;
    }
    const uint8_t* start = static_cast<const uint8_t*>(memchr(buffer, fz::kLoaderStart, count));
    if (start == nullptr) {
        return -1;
    }
    const size_t available = count - static_cast<size_t>(start - buffer);
    unsigned long missing = 1; // while start, flags or length are still being read
    if (available >= 2) {
        const uint8_t flags = start[1];
        // Rejected: a frame with no answer bit, a toggle bit that differs from command_toggle, or
        // both the heartbeat and check-value bits set.
        if (!(flags & kFlagAnswer) || ((flags & kFlagToggle) != 0) != (command_toggle != 0) ||
            (flags & (kFlagHeartbeat | kFlagCheckValue)) == (kFlagHeartbeat | kFlagCheckValue)) {
            return -1;
        }
        // A heartbeat answer is only start and flags, so 2 bytes decide it.
        if (flags & kFlagHeartbeat) {
            memcpy(answer, start, 2);
            answer_length = 2;
            if (answer_length_out != nullptr) {
                *answer_length_out = 2;
            }
            return 1;
        }
        if (available >= kHeaderLength) {
            // total is at most 0xFFFF + 6, which is kLoaderMaxAnswer, so it fits answer.
            const size_t total = fz::loadBe(start + 2, 2) + kHeaderLength +
                                 ((flags & kFlagCheckValue) ? kCheckLength : 0);
            if (available < total) {
                missing = total - available;
            } else {
                // Only a complete frame is checked and copied; a rejected or partial one leaves
                // the previous answer and answer_length in place.
                if ((flags & kFlagCheckValue) && !checkValueMatches(start, total)) {
                    return -1;
                }
                memcpy(answer, start, total);
                answer_length = total;
                if (answer_length_out != nullptr) {
                    *answer_length_out = total;
                }
                return 1;
            }
        }
    }
    if (answer_length_out != nullptr) {
        *answer_length_out = missing;
    }
    return 2;
}

// Offsets count from the start byte of the recorded answer.
uint16_t CHAL_LoaderUpdater_CLI::answerField16(size_t offset) const {
    return static_cast<uint16_t>(fz::loadBe(answer + offset, 2));
}

uint32_t CHAL_LoaderUpdater_CLI::answerField32(size_t offset) const {
    return fz::loadBe(answer + offset, 4);
}

// 2 when the recorded answer carries a check value, otherwise 0.
size_t CHAL_LoaderUpdater_CLI::answerCheckLength() const {
    return (answer[1] & kFlagCheckValue) ? kCheckLength : 0;
}

// Succeeds only when the recorded answer is a 2-byte heartbeat.
int CHAL_LoaderUpdater_CLI::CheckAnswer_HEARTBEAT() {
    return answer_length == 2 && (answer[1] & kFlagHeartbeat) ? 1 : -1;
}

// An acknowledge answer has a length field of exactly 2 and a 16-bit status at offset 4; status
// may be null.
int CHAL_LoaderUpdater_CLI::checkAcknowledge(unsigned short* status) const {
    if (!hasAnswer(4) || answerField16(2) != 2) {
        return -1;
    }
    if (status != nullptr) {
        *status = answerField16(4);
    }
    return 1;
}

int CHAL_LoaderUpdater_CLI::CheckAnswer_BeginTransfer(unsigned short* status) {
    return checkAcknowledge(status);
}

int CHAL_LoaderUpdater_CLI::CheckAnswer_EndTransfer(unsigned short* status) {
    return checkAcknowledge(status);
}

int CHAL_LoaderUpdater_CLI::CheckAnswer_VerifyPresence(unsigned short* status) {
    return checkAcknowledge(status);
}

int CHAL_LoaderUpdater_CLI::CheckAnswer_Execute(unsigned short* status) {
    return checkAcknowledge(status);
}

int CHAL_LoaderUpdater_CLI::CheckAnswer_SetParam(unsigned short* status) {
    return checkAcknowledge(status);
}

// Needs 10 recorded bytes: the status at offset 4 and a 32-bit value at offset 6. The length field
// itself is not checked.
int CHAL_LoaderUpdater_CLI::CheckAnswer_TransferWrite(unsigned short* status,
                                                      unsigned long* value) {
    if (!hasAnswer(10)) {
        return -1;
    }
    if (status != nullptr) {
        *status = answerField16(4);
    }
    if (value != nullptr) {
        *value = answerField32(6);
    }
    return 1;
}

// An answer with a length field of 2 carries the status only; a longer one carries the
// data read after the status.
int CHAL_LoaderUpdater_CLI::CheckAnswer_TransferRead(unsigned short* status, unsigned char* out,
                                                     unsigned long* out_length,
                                                     unsigned long capacity) {
    if (!hasAnswer(6) || answerField16(2) < 2) {
        return -1;
    }
    const size_t dataStart = 6;
    // Data lies between offset 6 and the check value. A length field of 6 with check gives 12
    // bytes, so 12 - 6 - 2 = 4 data bytes.
    const size_t dataLength = answer_length - dataStart - answerCheckLength();
    if (dataLength > 0) {
        // out and out_length are needed only when data is present; with none, out may be null and
        // *out_length becomes 0.
        if (out == nullptr || out_length == nullptr || dataLength > capacity) {
            return -1;
        }
        memcpy(out, answer + dataStart, dataLength);
    }
    if (out_length != nullptr) {
        *out_length = dataLength;
    }
    if (status != nullptr) {
        *status = answerField16(4);
    }
    return 1;
}

// A length field of 2 means status only: *out_length becomes 0 and *id is left as it was.
// Otherwise the status sits at offset 4, the id at 6 and a 32-bit data length at 10. The data runs
// from offset 14 up to the check value.
int CHAL_LoaderUpdater_CLI::CheckAnswer_GetParam(unsigned short* status, unsigned long* id,
                                                 unsigned long* out_length, unsigned char* out,
                                                 unsigned long capacity) {
    if (!hasAnswer(6) || id == nullptr || out_length == nullptr || out == nullptr) {
        return -1;
    }
    if (answerField16(2) != 2) {
        const size_t dataStart = 14;
        if (answer_length < dataStart + answerCheckLength()) {
            return -1;
        }
        const size_t dataLength = answer_length - dataStart - answerCheckLength();
        // The declared length must match the bytes present. A length field of 14 with check gives
        // 20 bytes, so 20 - 14 - 2 = 4, and offset 10 must hold 4.
        if (dataLength != answerField32(10) || dataLength > capacity) {
            return -1;
        }
        *id = answerField32(6);
        memcpy(out, answer + dataStart, dataLength);
        *out_length = dataLength;
    } else {
        *out_length = 0;
    }
    if (status != nullptr) {
        *status = answerField16(4);
    }
    return 1;
}
