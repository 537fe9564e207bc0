// A flat buffer of a binder transaction: int32 values little-endian, every item 4-byte aligned.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include <utils/Errors.h>
#include <utils/String16.h>
#include "cv/export.h"

namespace android {

class CV_EXPORT Parcel {
  public:
    Parcel();
    ~Parcel();
    Parcel(const Parcel&) = delete;
    Parcel& operator=(const Parcel&) = delete;

    const uint8_t* data() const { return mData.data(); }
    size_t dataSize() const { return mData.size(); }
    // Bytes left to read.
    size_t dataAvail() const { return mData.size() - mPosition; }
    // Replaces the contents with a copy of `len` bytes; reading starts again at the front.
    status_t setData(const uint8_t* buffer, size_t len);

    // The strict-mode word (0: native callers carry no strict-mode policy), then `interface`.
    status_t writeInterfaceToken(const String16& interface);
    // Reads a token and answers whether it names `interface`.
    bool enforceInterface(const String16& interface) const;

    status_t writeInt32(int32_t value);
    // NOT_ENOUGH_DATA (nothing read) when fewer than 4 bytes are left.
    status_t readInt32(int32_t* value) const;
    // 0 when fewer than 4 bytes are left.
    int32_t readInt32() const;

  private:
    // Length in UTF-16 units, the units, a zero unit, zero padding to 4 bytes.
    status_t writeString16(const String16& text);
    bool readString16(std::u16string* text) const;

    std::vector<uint8_t> mData;
    mutable size_t mPosition = 0; // always a multiple of 4
};

} // namespace android
