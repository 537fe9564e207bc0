/*
 * Defines constant parameter records and two helpers that work on raw bytes and version text. Each
 * camera-parameter record points at a two-byte selector and carries 2, 2 and its expected reply
 * length; the start-update and bootloader records carry one and three bytes with a reply length of
 * 0. The static asserts pin the record layout.
 */
#include "engine_records.h"

#include <stddef.h>
#include <string.h>

#include "cv/layout.h"

namespace QZ2 {

// Exported records: pointer, then three bytes.
static_assert(offsetof(Param, count) == CV_LAYOUT(4, 8), "Param layout");
static_assert(offsetof(Param, reply) == CV_LAYOUT(6, 10), "Param layout");
static_assert(sizeof(Param) == CV_LAYOUT(8, 16), "Param layout");

namespace GET_CAMERA_PARAM {
#define QZ2_CAMERA_PARAM(name, p0, p1, replyLength) \
    const uint8_t _##name[2] = {p0, p1};            \
    const Param name = {_##name, 2, 2, replyLength};
QZ2_CAMERA_PARAM(SERIAL_NUMBER, 0x01, 0x00, 16)
QZ2_CAMERA_PARAM(DATE_OF_MANUFACTURE, 0x02, 0x00, 7)
QZ2_CAMERA_PARAM(DATE_OF_SERVICE, 0x03, 0x00, 7)
QZ2_CAMERA_PARAM(FIRMWARE_VERSION, 0x0A, 0x00, 12)
QZ2_CAMERA_PARAM(BOOTLOADER_FIRMWARE_VERSION, 0x0B, 0x00, 8)
QZ2_CAMERA_PARAM(GUID, 0x0E, 0x00, 32)
QZ2_CAMERA_PARAM(MODEL_NUMBER, 0x00, 0x00, 18)
QZ2_CAMERA_PARAM(PCB_NUMBER, 0xD6, 0x0B, 10)
QZ2_CAMERA_PARAM(FAMILY_ID, 0xF7, 0x03, 7)
QZ2_CAMERA_PARAM(APPLICATION_FIRMWARE_VERSION, 0x24, 0x4E, 8)
QZ2_CAMERA_PARAM(CAMERA_ID, 0x25, 0x4E, 1)
QZ2_CAMERA_PARAM(COMPATIBILITY_ID, 0x26, 0x4E, 1)
QZ2_CAMERA_PARAM(DEVICE_CLASS, 0x27, 0x4E, 18)
QZ2_CAMERA_PARAM(CPLD_VERSION, 0x38, 0x75, 16)
#undef QZ2_CAMERA_PARAM
} // namespace GET_CAMERA_PARAM

namespace START_UPDATE {
const uint8_t _ENABLE[1] = {0x01};
const Param ENABLE = {_ENABLE, 1, 0, 0};
} // namespace START_UPDATE

namespace START_BOOTLOADER {
// A fixed value of our choice; it means nothing beyond "jump to the bootloader".
const uint8_t _MAGIC[3] = {0xB0, 0x07, 0x1D};
const Param MAGIC = {_MAGIC, 3, 0, 0};
} // namespace START_BOOTLOADER

// Answers the two's complement of the byte sum, so the bytes plus the checksum add to 0 modulo
// 256: 0x01 and 0x02 give 0xFD.
uint8_t GetChecksum(const uint8_t* bytes, uint8_t count) {
    uint8_t sum = 0;
    for (uint8_t i = 0; i < count; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    return static_cast<uint8_t>(-sum);
}

bool IsBootloader(const char* version) {
    // Only the first four characters are compared, so "BOOT" followed by anything matches, and a
    // shorter string or null does not.
    return version != nullptr && strncmp(version, "BOOT", 4) == 0;
}

bool IsApplication(const char* version) {
    return version != nullptr && strncmp(version, "APPL", 4) == 0;
}

} // namespace QZ2
