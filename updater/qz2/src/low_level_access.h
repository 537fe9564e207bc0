// Byte-level access of the imager updater: I2C messages to the engine's command processor,
// engine power through the control node, and the update file. Errors become exceptions
// (std::runtime_error carrying the text) unless switched off.
#pragma once

#include <stdint.h>

#include "cv/export.h"

namespace QZ2 {

class CV_EXPORT LowLevelAccess {
  public:
    LowLevelAccess();
    // Closes the update file.
    virtual ~LowLevelAccess();
    LowLevelAccess(const LowLevelAccess&) = delete;
    LowLevelAccess& operator=(const LowLevelAccess&) = delete;

    // power_enable "1" (on) or "0" (off); false when the write failed.
    virtual bool EnablePower(bool on);
    // power_enable "2": power on and start in the bootloader.
    virtual bool ResetPower();
    // Opens the update file read-only; anything but a regular file is refused.
    virtual bool SetUpdateFile(const char* path);
    // Size of the update file in bytes; leaves it positioned at its start.
    virtual int64_t GetUpdateFileLength();
    // Reads exactly `size` bytes from the current position.
    virtual bool GetUpdateFileBuffer(uint8_t* buffer, uint32_t size);

    // Writes `sendCount` bytes of `send` as one message (when given), then after `delayMs`
    // reads `receiveLength` bytes into `receive` as one message (when given).
    bool SendReceive(const uint8_t* send, uint16_t sendCount, uint8_t* receive,
                     uint16_t receiveLength, uint32_t delayMs);
    // `frame` starts with an address byte that is not sent; bytes 1 to length-1 go out with
    // their checksum (length bytes in all, at most 32), then as SendReceive.
    bool SendReceiveWithChecksum(const uint8_t* frame, uint32_t length, uint8_t* receive,
                                 uint16_t receiveLength, uint32_t delayMs);

    // Raises `message` when exceptions are on, else answers false.
    bool Error(const char* message);
    void ThrowExceptions(bool on);

  private:
    bool writePower(char value, const char* initError);

    int mUpdateFd = -1;           // owned; -1 when no file is set
    bool mThrowExceptions = true; // Error() raises
};

} // namespace QZ2
