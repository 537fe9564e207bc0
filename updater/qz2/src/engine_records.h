// Engine command records of the imager updater, the frame checksum and the firmware version
// classes. Every record is exported together with its parameter bytes.
#pragma once

#include <stdint.h>

#include "cv/export.h"

namespace QZ2 {

// One engine command's parameters: the bytes sent after the command byte, how many of them the
// engine echoes in its reply, and how many data bytes follow the echo.
struct Param {
    const uint8_t* bytes;
    uint8_t count;
    uint8_t echo;
    uint8_t reply;
};

// Command bytes.
constexpr uint8_t kGetCameraParam = 0x40;
constexpr uint8_t kStartBootloader = 0x42;
constexpr uint8_t kStartUpdate = 0x26;

// Reply status byte of an accepted command.
constexpr uint8_t kAccepted = 0x80;

// Queries of command 0x40.
namespace GET_CAMERA_PARAM {
#define QZ2_CAMERA_PARAM(name)                 \
    CV_EXPORT extern const uint8_t _##name[2]; \
    CV_EXPORT extern const Param name;
QZ2_CAMERA_PARAM(SERIAL_NUMBER)
QZ2_CAMERA_PARAM(DATE_OF_MANUFACTURE)
QZ2_CAMERA_PARAM(DATE_OF_SERVICE)
QZ2_CAMERA_PARAM(FIRMWARE_VERSION)
QZ2_CAMERA_PARAM(BOOTLOADER_FIRMWARE_VERSION)
QZ2_CAMERA_PARAM(GUID)
QZ2_CAMERA_PARAM(MODEL_NUMBER)
QZ2_CAMERA_PARAM(PCB_NUMBER)
QZ2_CAMERA_PARAM(FAMILY_ID)
QZ2_CAMERA_PARAM(APPLICATION_FIRMWARE_VERSION)
QZ2_CAMERA_PARAM(CAMERA_ID)
QZ2_CAMERA_PARAM(COMPATIBILITY_ID)
QZ2_CAMERA_PARAM(DEVICE_CLASS)
QZ2_CAMERA_PARAM(CPLD_VERSION)
#undef QZ2_CAMERA_PARAM
} // namespace GET_CAMERA_PARAM

// Sent with command 0x26: the bootloader accepts an update.
namespace START_UPDATE {
CV_EXPORT extern const uint8_t _ENABLE[1];
CV_EXPORT extern const Param ENABLE;
} // namespace START_UPDATE

// Sent with command 0x42: the guard the application checks before it jumps to its bootloader.
namespace START_BOOTLOADER {
CV_EXPORT extern const uint8_t _MAGIC[3];
CV_EXPORT extern const Param MAGIC;
} // namespace START_BOOTLOADER

// Two's complement of the 8-bit byte sum: a frame and its checksum add up to 0.
CV_EXPORT uint8_t GetChecksum(const uint8_t* bytes, uint8_t count);

// Firmware version texts: "BOOT..." in the bootloader, "APPL<version>" in the application.
CV_EXPORT bool IsBootloader(const char* version);
CV_EXPORT bool IsApplication(const char* version);

} // namespace QZ2
