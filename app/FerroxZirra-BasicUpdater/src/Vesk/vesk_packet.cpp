/*
 * Frames command packets onto the vesk_ll byte link and parses replies back into a _Msg_Param. A
 * packet is a start byte, then a header of flags, a one- or two-byte little-endian length and the
 * opcode, then the payload, then a CRC-16 over header and payload, low byte first. Start and
 * escape bytes inside a packet go out as the escape byte followed by the byte plus 0x1F, and the
 * check is taken over the unescaped bytes. write_pkt emits one packet and flushes it; read_pkt is
 * a byte-at-a-time state machine that fills rx_buffer and keeps the header fields even when it
 * refuses the payload.
 */
#include "Vesk/vesk_packet.h"

#include <stddef.h>

#include "Crc/internal_crc.h"
#include "LowLevel/vesk_ll.h"

namespace {

constexpr uint8_t kStartByte = 0x20;
constexpr uint8_t kEscapeByte = 0x1F;
constexpr uint8_t kFlagsBase = 0x40;
constexpr uint8_t kFlagLongLength = 0x02;
constexpr uint32_t kShortLengthLimit = 0xFF;
constexpr size_t kShortHeader = 3; // flags, length, opcode
constexpr size_t kLongHeader = 4;  // flags, length low, length high, opcode
// Reads in a row without a byte that end a packet read.
constexpr int kMaxMisses = 17;
// Bytes one read takes without a whole packet before it gives up (an engine babbling).
constexpr uint32_t kMaxBytesPerRead = 64 * 1024;

// Example: 0x20 goes out as 0x1F 0x3F, 0x1F as 0x1F 0x3E, and any other byte alone.
int writeEscaped(uint8_t byte) {
    if (byte == kStartByte || byte == kEscapeByte) {
        const int result = vesk_ll_write(kEscapeByte);
        if (result != 0) {
            return result;
        }
        byte = static_cast<uint8_t>(byte + kEscapeByte);
    }
    return vesk_ll_write(byte);
}

// The check takes the raw byte before escaping, matching read_pkt, which unescapes before
// checking.
int writeChecked(const uint8_t* bytes, size_t length, uint16_t* check) {
    for (size_t i = 0; i < length; ++i) {
        *check = fz::crc16ModbusStep(*check, bytes[i]);
        const int result = writeEscaped(bytes[i]);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

enum class Stage { kStart, kHeader, kPayload, kCheck };

} // namespace

int write_pkt(_Msg_Param* msg) {
    // Rejected with -3 before any byte is written.
    if (msg->tx_length > fz::kVeskMaxPayload || (msg->tx_data == nullptr && msg->tx_length > 0)) {
        return -3;
    }
    uint16_t check = 0xFFFF;
    int result = vesk_ll_write(kStartByte);
    if (result != 0) {
        return result;
    }
    const uint32_t length = msg->tx_length;
    uint8_t header[kLongHeader];
    size_t headerLength;
    // Example: 20 bytes gives 0x40, 0x14 and the opcode; 300 bytes gives 0x42, then 0x2C and 0x01,
    // then the opcode.
    if (length <= kShortLengthLimit) {
        header[0] = kFlagsBase;
        header[1] = static_cast<uint8_t>(length);
        headerLength = kShortHeader;
    } else {
        header[0] = kFlagsBase | kFlagLongLength;
        header[1] = static_cast<uint8_t>(length);
        header[2] = static_cast<uint8_t>(length >> 8);
        headerLength = kLongHeader;
    }
    // The opcode is always the last header byte: index 2 in the short form, 3 in the long.
    header[headerLength - 1] = msg->opcode;
    result = writeChecked(header, headerLength, &check);
    if (result == 0) {
        result = writeChecked(msg->tx_data, length, &check);
    }
    if (result == 0) {
        // The check bytes are escaped but, unlike the header and payload, not fed into the check.
        result = writeEscaped(static_cast<uint8_t>(check));
    }
    if (result == 0) {
        result = writeEscaped(static_cast<uint8_t>(check >> 8));
    }
    // The flush happens only once every byte is written.
    return result != 0 ? result : vesk_ll_flush();
}

int read_pkt(_Msg_Param* msg) {
    const uint32_t capacity = msg->rx_length;
    Stage stage = Stage::kStart;
    uint16_t check = 0xFFFF;
    uint8_t header[kLongHeader] = {};
    size_t headerLength = kShortHeader;
    size_t headerIndex = 0;
    uint32_t length = 0;
    uint32_t stored = 0;
    uint8_t received[2] = {};
    size_t receivedIndex = 0;
    bool escaped = false;
    // `misses` counts failed link reads in a row; `taken` counts every byte read, even those
    // before a start byte or across restarts.
    int misses = 0;
    uint32_t taken = 0;

    int result = 0;
    for (;;) {
        uint8_t byte;
        result = vesk_ll_read(&byte);
        if (result != 0) {
            // -2 from the link ends the read at once; other errors are tolerated up to 17 in a
            // row, and the last one is returned.
            if (result == -2 || ++misses >= kMaxMisses) {
                break;
            }
            continue;
        }
        misses = 0;
        // A stream that never completes a packet ends after 65536 bytes with -1.
        if (++taken > kMaxBytesPerRead) {
            result = -1;
            break;
        }
        if (byte == kStartByte) {
            // An unescaped start byte always begins a packet, even after an escape byte.
            stage = Stage::kHeader;
            check = 0xFFFF;
            headerLength = kShortHeader;
            headerIndex = 0;
            stored = 0;
            receivedIndex = 0;
            escaped = false;
            continue;
        }
        // Bytes before the first start byte are discarded.
        if (stage == Stage::kStart) {
            continue;
        }
        // The escape byte is dropped and the byte after it is lowered by 0x1F.
        if (!escaped && byte == kEscapeByte) {
            escaped = true;
            continue;
        }
        if (escaped) {
            byte = static_cast<uint8_t>(byte - kEscapeByte);
            escaped = false;
        }
        if (stage == Stage::kHeader) {
            header[headerIndex++] = byte;
            check = fz::crc16ModbusStep(check, byte);
            // The long-length bit in the flags byte extends the header to four bytes.
            if (headerIndex == 1 && (byte & kFlagLongLength)) {
                headerLength = kLongHeader;
            }
            if (headerIndex < headerLength) {
                continue;
            }
            // These are stored before the length checks, which lets vesk_transact act on the
            // opcode after -23 or -24.
            msg->reply_flags = header[0];
            msg->reply_opcode = header[headerLength - 1];
            const bool shortForm = headerLength == kShortHeader;
            length = shortForm ? header[1] : header[1] | static_cast<uint32_t>(header[2]) << 8;
            // The largest length of either form (0xFF short, kVeskMaxPayload long) is refused with
            // -23.
            if (length == (shortForm ? kShortLengthLimit : fz::kVeskMaxPayload)) {
                result = -23;
                break;
            }
            if (length > capacity) {
                result = -24;
                break;
            }
            // An empty payload goes straight to the two check bytes.
            stage = length == 0 ? Stage::kCheck : Stage::kPayload;
        } else if (stage == Stage::kPayload) {
            msg->rx_buffer[stored++] = byte;
            check = fz::crc16ModbusStep(check, byte);
            if (stored == length) {
                stage = Stage::kCheck;
            }
        } else {
            received[receivedIndex++] = byte;
            if (receivedIndex == 2) {
                // The received check is little-endian; a mismatch gives -22 with the payload
                // already stored.
                const uint16_t sent = static_cast<uint16_t>(received[0] | received[1] << 8);
                result = sent == check ? 0 : -22;
                break;
            }
        }
    }
    // On every exit this becomes the payload bytes stored since the last start byte, so a failed
    // read can still report a partial payload.
    msg->rx_length = stored;
    return result;
}
