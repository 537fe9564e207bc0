/*
 * Frames engine commands from Param records and checks the replies, on top of
 * LowLevelAccess::SendReceive. A command goes out as the command byte, the parameter bytes and a
 * checksum. The reply is read into the same buffer and must start with the command, the accepted
 * status and the echoed parameter bytes. String queries share one process-wide buffer, so each
 * returned text stays valid only until the next query.
 */
#include "manager.h"

#include <string.h>

#include <algorithm>
#include <stdexcept>

namespace QZ2 {

namespace {

constexpr size_t kReplyHeader = 2; // command echo and status

// The reply buffer of the camera-parameter queries, shared by the whole process.
std::vector<uint8_t>& queryBuffer() {
    static std::vector<uint8_t> sBuffer;
    return sBuffer;
}

} // namespace

Manager::Manager(LowLevelAccess* access) : mAccess(access) {}

bool Manager::SendCommand(uint8_t command, const Param& param, std::vector<uint8_t>* reply) {
    // Example: count 2, echo 2 and reply 16 send 4 bytes (command, two parameters, checksum) and
    // read 20; the buffer takes the larger size.
    const size_t receiveLength = size_t{param.echo} + param.reply + kReplyHeader;
    const size_t sendLength = size_t{param.count} + kReplyHeader;
    std::vector<uint8_t> buffer(std::max(receiveLength, sendLength), 0);
    buffer[0] = command;
    std::copy(param.bytes, param.bytes + param.count, buffer.begin() + 1);
    buffer[1 + param.count] = GetChecksum(buffer.data(), static_cast<uint8_t>(1 + param.count));

    mAccess->SendReceive(buffer.data(), static_cast<uint16_t>(sendLength), buffer.data(),
                         static_cast<uint16_t>(receiveLength), 0);

    // The reply data below is copied even when this check fails.
    const bool accepted =
            buffer[0] == command && buffer[1] == kAccepted &&
            std::equal(param.bytes, param.bytes + param.echo, buffer.begin() + kReplyHeader);
    // A reply vector shorter than param.reply throws instead of being overrun.
    if (reply != nullptr && param.reply != 0) {
        if (reply->size() < param.reply) throw std::runtime_error("bad reply buffer size");
        const auto data = buffer.begin() + kReplyHeader + param.echo;
        std::copy(data, data + param.reply, reply->begin());
    }
    return accepted;
}

uint8_t Manager::GetCompatibilityID() {
    // Preset to 0xFF, which is also the value answered on refusal.
    std::vector<uint8_t> id(1, 0xFF);
    return SendCommand(kGetCameraParam, GET_CAMERA_PARAM::COMPATIBILITY_ID, &id) ? id[0] : 0xFF;
}

const char* Manager::GetStringCameraParam(const Param& param) {
    std::vector<uint8_t>& buffer = queryBuffer();
    // Only param.reply bytes are copied in, so the extra zero byte ends the text.
    buffer.assign(size_t{param.reply} + 1, 0); // the last byte stays the terminator
    if (!SendCommand(kGetCameraParam, param, &buffer)) return nullptr;
    return reinterpret_cast<const char*>(buffer.data());
}

const char* Manager::GetFirmwareVersion() {
    return GetStringCameraParam(GET_CAMERA_PARAM::FIRMWARE_VERSION);
}

const char* Manager::GetCpldVersion() {
    return GetStringCameraParam(GET_CAMERA_PARAM::CPLD_VERSION);
}

const char* Manager::GetFamilyID() {
    return GetStringCameraParam(GET_CAMERA_PARAM::FAMILY_ID);
}

} // namespace QZ2
