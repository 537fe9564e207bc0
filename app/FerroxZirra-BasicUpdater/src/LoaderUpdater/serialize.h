// General field writer and reader over a caller's buffer. Every call answers 1 or -1; all
// fail while no buffer is set or when a pointer argument is null.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "cv/export.h"

class CV_EXPORT CSerialize {
  public:
    CSerialize() = default;
    virtual ~CSerialize() = default;

    int SetOutputBuffer(void* buffer, unsigned long capacity);
    int ResetData();
    // Appends only when the bytes fit; numbers are written big-endian.
    int SerializeNbyteData(const void* data, unsigned long length);
    int Serialize32bitData(unsigned long value);
    int Serialize16bitData(unsigned short value);
    int Serialize8bitData(unsigned char value);
    int GetHowManySerializedData(unsigned long* length_out);

  private:
    CV_HIDDEN int appendNumber(uint32_t value, size_t width);

    uint8_t* buffer = nullptr;
    unsigned long capacity = 0;
    unsigned long length = 0;
};

class CV_EXPORT CDeserialize {
  public:
    // Byte order argument of the number readers: 1 big-endian, anything else little-endian.
    static constexpr int kBigEndian = 1;

    CDeserialize() = default;
    virtual ~CDeserialize() = default;

    int SetInputBuffer(void* buffer, unsigned long size);
    // Fails at or beyond the end of the buffer.
    int Seek(unsigned long position);
    // Reads from the position and advances it; reading past the end fails and leaves the
    // position unchanged.
    int DeserializeNbyteData(void* out, unsigned long length);
    int Deserialize32bitData(unsigned long* out, int order);
    int Deserialize16bitData(unsigned short* out, int order);
    int Deserialize8bitData(unsigned char* out);

  private:
    // Hands out `width` bytes at the position, advancing it; null when they do not exist.
    CV_HIDDEN const uint8_t* take(unsigned long width);
    CV_HIDDEN int readNumber(uint32_t* out, size_t width, int order);

    const uint8_t* buffer = nullptr;
    unsigned long size = 0;
    unsigned long position = 0;
};
