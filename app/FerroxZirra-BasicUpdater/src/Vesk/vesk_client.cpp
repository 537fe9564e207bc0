/*
 * Turns each engine command into one packet exchange over write_pkt and read_pkt, and exposes the
 * commands as the exported Vesk_ calls. Almost every call goes through command and vesk_transact,
 * which count an ACK or NAK reply as delivered, answer an engine request packet, and turn a NAK
 * into -8. Vesk_get_data only reads the next packet the engine sends. All calls share the one
 * receive buffer in gClient, so a reply must be copied out before the next call overwrites it. The
 * data toggle and sync sequence in gClient carry state from call to call: open, shutdown and sync
 * reset the toggle that Vesk_get_data checks, and each matched sync reply advances the sequence.
 */
#include <string.h>

#include <algorithm>

#include "Common/byte_order.h"
#include "Vesk/vesk.h"

namespace {

// File command payload: handle, length and position ahead of the data.
constexpr uint32_t kFileHead = 12;
// Reply bytes of the file commands: one uninterpreted byte, then 32-bit fields.
constexpr uint32_t kReplyField1 = 1;
constexpr uint32_t kReplyField2 = 5;

// Process-wide client state; one command at a time.
struct ClientState {
    // Replies land here unless a caller passes its own buffer; read_pkt refuses any payload longer
    // than this with -24.
    uint8_t receive[fz::kVeskReceiveCapacity];
    // Bit 0 of the flags of the last data packet Vesk_get_data accepted; a packet carrying the
    // same bit is reported as a repeat.
    uint32_t dataToggle;
    // Sent in each GetDataSync request and expected back in the top two bits of the first reply
    // byte.
    uint8_t syncSequence; // 0 to 3
};
ClientState gClient;

// Both count as a reply to a command; vesk_transact treats any other opcode as an engine request
// or an unexpected reply.
bool isAcknowledge(uint8_t opcode) {
    return opcode == fz::kVeskOpAck || opcode == fz::kVeskOpNak;
}

// An opcode with no payload, written without waiting for any reply.
int sendEmpty(uint8_t opcode) {
    _Msg_Param msg{};
    msg.opcode = opcode;
    return write_pkt(&msg);
}

// Only reads: no command is written first. The whole capacity is offered, and after the read
// rx_length holds the payload bytes stored.
int readInto(uint8_t* buffer, _Msg_Param* msg) {
    *msg = {};
    msg->rx_buffer = buffer;
    msg->rx_length = fz::kVeskReceiveCapacity;
    return read_pkt(msg);
}

// The engine sent 0x27: answer it with 0x2C; the command fails either way.
int answerEngineRequest() {
    const int result = sendEmpty(fz::kVeskOpRequestAnswer);
    if (result != 0) {
        return result;
    }
    _Msg_Param msg;
    // -4 when a packet was read after the answer, -7 when the read failed.
    return readInto(gClient.receive, &msg) == 0 ? -4 : -7;
}

// One command with its reply in `reply` (capacity 8299); a refusal becomes -8.
int command(uint8_t opcode, const uint8_t* payload, uint32_t length,
            uint8_t* reply = gClient.receive, _Msg_Param* exchange = nullptr) {
    // The reply payload goes to `reply`, with 8299 bytes offered. `exchange`, when given, receives
    // the finished message, including the received length that Vesk_read_file needs.
    _Msg_Param msg{};
    msg.opcode = opcode;
    msg.tx_data = payload;
    msg.tx_length = length;
    msg.rx_buffer = reply;
    msg.rx_length = fz::kVeskReceiveCapacity;
    int result = vesk_transact(&msg);
    // vesk_transact returns 0 for a NAK just as for an ACK; only this wrapper turns it into -8.
    if (result == 0 && msg.reply_opcode == fz::kVeskOpNak) {
        result = -8;
    }
    if (exchange != nullptr) {
        *exchange = msg;
    }
    return result;
}

// The 16-bit little-endian length at bytes 2-3 sizes the record after a 4-byte head: length 10
// gives 14 bytes, length 0 a fixed 8, and 0xFFFF the head alone, 4.
uint32_t propertyRecordSize(const uint8_t* record) {
    const uint32_t length = fz::loadLe(record + 2, 2);
    if (length == 0) {
        return 8;
    }
    return length == 0xFFFF ? 4 : 4 + length;
}

int getProperty(uint8_t opcode, const uint8_t* request, uint32_t requestLength, void* out,
                uint32_t outSize) {
    if (out == nullptr) {
        return -3;
    }
    memset(out, 0, outSize);
    memset(gClient.receive, 0, sizeof(gClient.receive));
    const int result = command(opcode, request, requestLength);
    // Copied even when the command failed, so `out` then holds zeros or whatever part of a reply
    // arrived; only the first 132 or 135 reply bytes are kept.
    memcpy(out, gClient.receive, outSize);
    return result;
}

int setProperty(uint8_t opcode, const void* record, uint32_t size) {
    memset(gClient.receive, 0, sizeof(gClient.receive));
    return command(opcode, static_cast<const uint8_t*>(record), size);
}

bool fileLengthValid(int length, const void* data) {
    // Lengths 0 to 4096; a null buffer is accepted only with length 0.
    return length >= 0 && length <= fz::kVeskMaxFileData && (data != nullptr || length == 0);
}

// Each field is a 32-bit little-endian value, in the order handle, length, position, which differs
// from the argument order of the file calls.
void putFileHead(uint8_t* payload, int32_t handle, int length, int32_t position) {
    fz::storeLe(payload, static_cast<uint32_t>(handle), 4);
    fz::storeLe(payload + 4, static_cast<uint32_t>(length), 4);
    fz::storeLe(payload + 8, static_cast<uint32_t>(position), 4);
}

int32_t replyField(uint32_t offset) {
    // Reads the shared buffer, so it is valid only until the next command.
    return static_cast<int32_t>(fz::loadLe(gClient.receive + offset, 4));
}

} // namespace

// A write error is returned unchanged, and every read failure except the two refused-length codes
// becomes -1.
int vesk_transact(_Msg_Param* msg) {
    int result = write_pkt(msg);
    if (result != 0) {
        return result;
    }
    result = read_pkt(msg);
    if (result == 0) {
        if (isAcknowledge(msg->reply_opcode)) {
            return 0;
        }
        return msg->reply_opcode == fz::kVeskOpEngineRequest ? answerEngineRequest() : -4;
    }
    // A refused length still delivered the header.
    if ((result == -23 || result == -24) && msg->reply_opcode == fz::kVeskOpEngineRequest) {
        return answerEngineRequest();
    }
    return -1;
}

int vesk_simple_command(uint8_t opcode) {
    return command(opcode, nullptr, 0);
}

int Vesk_open(int mode) {
    // With the toggle at 1, the first data packet after open is accepted only when bit 0 of its
    // flags is 0.
    gClient.dataToggle = 1;
    // Only the low byte of mode is sent.
    const uint8_t payload = static_cast<uint8_t>(mode);
    return command(fz::kVeskOpOpen, &payload, 1);
}

int Vesk_close() {
    return vesk_simple_command(fz::kVeskOpClose);
}
int Vesk_start() {
    return vesk_simple_command(fz::kVeskOpStart);
}
int Vesk_stop() {
    return vesk_simple_command(fz::kVeskOpStop);
}
int Vesk_Suspend() {
    return vesk_simple_command(fz::kVeskOpSuspend);
}
int Vesk_Resume() {
    return vesk_simple_command(fz::kVeskOpResume);
}
int Vesk_AimOn() {
    return vesk_simple_command(fz::kVeskOpAimOn);
}
int Vesk_AimOff() {
    return vesk_simple_command(fz::kVeskOpAimOff);
}
int Vesk_RestoreDefaultConfiguration() {
    return vesk_simple_command(fz::kVeskOpRestoreDefault);
}
int Vesk_RestoreFactoryConfiguration() {
    return vesk_simple_command(fz::kVeskOpRestoreFactory);
}
int Vesk_GlobalEnable() {
    return vesk_simple_command(fz::kVeskOpGlobalEnable);
}
int Vesk_GlobalDisable() {
    return vesk_simple_command(fz::kVeskOpGlobalDisable);
}
int Vesk_open_config() {
    return vesk_simple_command(fz::kVeskOpOpenConfig);
}
int Vesk_close_config() {
    return vesk_simple_command(fz::kVeskOpCloseConfig);
}

int Vesk_ShutdownDevice() {
    // Resets the data toggle just as Vesk_open does.
    gClient.dataToggle = 1;
    const uint8_t payload = 0x00;
    return command(fz::kVeskOpShutdown, &payload, 1);
}

int Vesk_get_property(uint16_t id, void* out) {
    uint8_t request[2];
    fz::storeLe(request, id, 2);
    return getProperty(fz::kVeskOpGetProperty, request, sizeof(request), out, fz::kVeskPropertyOut);
}

int Vesk_get_extended_property_V1(uint16_t group, uint16_t id, void* out) {
    uint8_t request[5];
    fz::storeLe(request, group, 2);
    // The little-endian group, then 0x01 where the extended set record keeps its count, then the
    // little-endian id.
    request[2] = 0x01;
    fz::storeLe(request + 3, id, 2);
    return getProperty(fz::kVeskOpGetExtendedProperty, request, sizeof(request), out,
                       fz::kVeskExtendedPropertyOut);
}

int Vesk_set_property(const void* record) {
    if (record == nullptr) {
        return -3;
    }
    // Only the size named by the record's length field is sent, so the caller's record must hold
    // that many bytes.
    const uint32_t size = propertyRecordSize(static_cast<const uint8_t*>(record));
    return setProperty(fz::kVeskOpSetProperty, record, size);
}

int Vesk_set_extended_property_V1(const void* record) {
    if (record == nullptr) {
        return -3;
    }
    // Group (16) and count (8) ahead of one property record.
    const uint32_t size = 3 + propertyRecordSize(static_cast<const uint8_t*>(record) + 3);
    // Example: an inner length of 10 sends 3 + 14 = 17 bytes.
    return setProperty(fz::kVeskOpSetExtendedProperty, record, size);
}

int Vesk_get_data(void* buffer) {
    if (buffer == nullptr) {
        return -3;
    }
    memset(buffer, 0, fz::kVeskReceiveCapacity);
    _Msg_Param msg;
    const int result = readInto(static_cast<uint8_t*>(buffer), &msg);
    // A bad check (-22) is answered with a NAK whose write result is ignored, and the call reports
    // -8.
    if (result == -22) {
        sendEmpty(fz::kVeskOpNak);
        return -8;
    }
    if (result != 0) {
        return result;
    }
    // An ACK or NAK where data was expected gives -7 and gets no ACK in return.
    if (isAcknowledge(msg.reply_opcode)) {
        return -7;
    }
    // The packet is acknowledged before the repeat test, so a repeated packet is acknowledged too
    // and still left in `buffer`.
    const int sent = sendEmpty(fz::kVeskOpAck);
    if (sent != 0) {
        return sent;
    }
    // Example: after open the toggle is 1, so a packet with bit 0 clear is accepted and the toggle
    // becomes 0; the next packet must carry 1, and a second 0 gives -5.
    const uint32_t toggle = msg.reply_flags & 0x01;
    if (toggle == gClient.dataToggle) {
        return -5;
    }
    gClient.dataToggle = toggle;
    return 0;
}

int Vesk_send_GetDataSync(void* buffer) {
    if (buffer == nullptr) {
        return -3;
    }
    uint8_t* data = static_cast<uint8_t*>(buffer);
    gClient.dataToggle = 1;
    const uint8_t sequence = gClient.syncSequence;
    // The first reply goes straight into the caller's buffer rather than the shared one.
    const int result = command(fz::kVeskOpGetDataSync, &sequence, 1, data);
    if (result != 0) {
        return result;
    }
    int failure = 0;
    // Until the top two bits of the first byte match the sequence sent, further packets are read
    // through the shared buffer, and each must carry an ACK or NAK opcode or the loop ends with
    // -4.
    while ((data[0] >> 6) != sequence && failure == 0) {
        _Msg_Param msg;
        if (readInto(gClient.receive, &msg) != 0) {
            failure = -1;
        } else if (!isAcknowledge(msg.reply_opcode)) {
            failure = -4;
        }
        // Copied even after a failed read, so the loop tests those bytes once more before it ends.
        memcpy(data, gClient.receive, fz::kVeskReceiveCapacity);
    }
    // A mismatch after a failure returns that failure, -1 or -4.
    if ((data[0] >> 6) != sequence) {
        return failure;
    }
    // If the packet that failed still matches, the call returns 0 but keeps the sequence, so the
    // next sync resends it. Otherwise the sequence wraps, for example from 3 to 0.
    if (failure == 0) {
        gClient.syncSequence = static_cast<uint8_t>((sequence + 1) & 0x03);
    }
    return 0;
}

int Vesk_open_file(int32_t* handle, const void* name, int name_length) {
    if (handle == nullptr) {
        return -3;
    }
    if (name_length < 0 || name_length > fz::kVeskMaxFileName ||
        (name == nullptr && name_length > 0)) {
        *handle = -1;
        return -3;
    }
    // Four zero bytes, the name and its terminating zero.
    uint8_t payload[4 + fz::kVeskMaxFileName + 1] = {};
    if (name_length > 0) {
        memcpy(payload + 4, name, static_cast<size_t>(name_length));
    }
    memset(gClient.receive, 0, sizeof(gClient.receive));
    // Example: an 8-byte name sends 4 + 8 + 1 = 13 bytes.
    const int result =
            command(fz::kVeskOpOpenFile, payload, static_cast<uint32_t>(name_length) + 5);
    if (result != 0) {
        *handle = -1;
        return result;
    }
    *handle = replyField(kReplyField1);
    return replyField(kReplyField2);
}

int Vesk_write_file(int32_t handle, int32_t position, int length, const void* data) {
    if (!fileLengthValid(length, data)) {
        return -3;
    }
    uint8_t payload[kFileHead + fz::kVeskMaxFileData];
    putFileHead(payload, handle, length, position);
    if (length > 0) {
        memcpy(payload + kFileHead, data, static_cast<size_t>(length));
    }
    memset(gClient.receive, 0, sizeof(gClient.receive));
    const int result =
            command(fz::kVeskOpWriteFile, payload, kFileHead + static_cast<uint32_t>(length));
    // The result is reply bytes 1-4, not the length sent.
    return result != 0 ? result : replyField(kReplyField1);
}

int Vesk_read_file(int32_t handle, int32_t position, int length, void* out) {
    if (!fileLengthValid(length, out)) {
        return -3;
    }
    uint8_t payload[kFileHead];
    putFileHead(payload, handle, length, position);
    memset(gClient.receive, 0, sizeof(gClient.receive));
    _Msg_Param exchange;
    const int result = command(fz::kVeskOpReadFile, payload, kFileHead, gClient.receive, &exchange);
    if (result != 0) {
        return result;
    }
    // The engine's count is at bytes 1-4, and data follows from byte 5.
    const int32_t announced = replyField(kReplyField1);
    const int64_t received =
            exchange.rx_length > kReplyField2 ? exchange.rx_length - kReplyField2 : 0;
    // Example: an announcement of 100 with length 64 and 105 bytes received (100 after the head)
    // copies 64. A negative announcement or a reply of 5 bytes or fewer copies nothing and returns
    // 0.
    const int64_t count = std::min<int64_t>({announced, length, received});
    if (count <= 0) {
        return 0;
    }
    memcpy(out, gClient.receive + kReplyField2, static_cast<size_t>(count));
    return static_cast<int>(count);
}

int Vesk_close_file(int32_t handle) {
    uint8_t payload[4];
    fz::storeLe(payload, static_cast<uint32_t>(handle), 4);
    memset(gClient.receive, 0, sizeof(gClient.receive));
    // The payload is the handle alone.
    return command(fz::kVeskOpCloseFile, payload, sizeof(payload));
}
