// Byte transport between the engine protocols and a scan engine.
#pragma once

class IUpdaterIntegration {
  public:
    // 0 when the byte was taken, -2 on failure. Bytes are held until low_level_flush.
    virtual int low_level_write(unsigned char byte) = 0;
    // 0 with a byte, -1 when no byte came within the transport's wait, -2 on failure.
    virtual int low_level_read(unsigned char& byte) = 0;
    // 0 when the held bytes went out (or none were held), -2 on failure.
    virtual int low_level_flush() = 0;
    // Powers the engine down and up again and releases the device.
    virtual void low_level_deinit() = 0;

  protected:
    ~IUpdaterIntegration() = default;
};
