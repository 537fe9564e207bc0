/*
 * Serializes binder transaction data into a flat byte buffer: 32-bit integers as four
 * little-endian bytes, and UTF-16 strings as a length word, the code units and a zero terminator,
 * padded to a four-byte boundary. Writes append to the end of the buffer, while reads advance a
 * read position that setData resets to the front. A failed string read puts the position back
 * where it was. An interface token is an int32 followed by the interface name, and
 * enforceInterface reads the two back in that order.
 */
#include "binder/Parcel.h"

namespace android {

namespace {

constexpr size_t kWord = 4;

// Rounds up to a multiple of four: 5 gives 8, 8 stays 8, 0 stays 0.
uint64_t padded(uint64_t len) {
    return (len + kWord - 1) & ~uint64_t{kWord - 1};
}

} // namespace

Parcel::Parcel() = default;

Parcel::~Parcel() = default;

status_t Parcel::setData(const uint8_t* buffer, size_t len) {
    mData.assign(buffer, buffer + len);
    mPosition = 0;
    return OK;
}

status_t Parcel::writeInterfaceToken(const String16& interface) {
    // Placeholder word that enforceInterface reads into strictMode but does not check.
    writeInt32(0);
    return writeString16(interface);
}

bool Parcel::enforceInterface(const String16& interface) const {
    int32_t strictMode;
    std::u16string name;
    return readInt32(&strictMode) == OK && readString16(&name) && name == interface.string();
}

status_t Parcel::writeInt32(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        mData.push_back(static_cast<uint8_t>(v >> shift));
    return OK;
}

status_t Parcel::readInt32(int32_t* value) const {
    // A short buffer fails before the read position moves.
    if (dataAvail() < kWord) return NOT_ENOUGH_DATA;
    const uint8_t* p = mData.data() + mPosition;
    *value = static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                  uint32_t{p[3]} << 24);
    mPosition += kWord;
    return OK;
}

// Returns 0 when fewer than four bytes remain, which looks the same as a stored zero.
int32_t Parcel::readInt32() const {
    int32_t value = 0;
    readInt32(&value);
    return value;
}

status_t Parcel::writeString16(const String16& text) {
    writeInt32(static_cast<int32_t>(text.size()));
    const char16_t* units = text.string();
    // Going up to size() includes the terminating zero unit that c_str() provides: "ab" writes
    // length 2, then 6 bytes, padded to 8.
    for (size_t i = 0; i <= text.size(); ++i) { // with the zero unit
        mData.push_back(static_cast<uint8_t>(units[i]));
        mData.push_back(static_cast<uint8_t>(units[i] >> 8));
    }
    mData.resize(padded(mData.size()), 0);
    return OK;
}

bool Parcel::readString16(std::u16string* text) const {
    const size_t start = mPosition;
    int32_t len;
    if (readInt32(&len) != OK || len < 0) {
        mPosition = start;
        return false;
    }
    // 64-bit sizes: (len + 1) * 2 overflows a 32-bit size_t.
    const uint64_t bytes = (uint64_t{static_cast<uint32_t>(len)} + 1) * 2;
    // For len 2 the string needs 6 bytes, and 8 after padding, all within the unread data.
    if (padded(bytes) > dataAvail()) {
        mPosition = start;
        return false;
    }
    const uint8_t* p = mData.data() + mPosition;
    std::u16string units;
    for (uint64_t i = 0; i + 2 <= bytes; i += 2)
        units += static_cast<char16_t>(p[i] | p[i + 1] << 8);
    // The units are never empty, since bytes is at least 2; a final unit other than zero means the
    // length word disagrees with the data.
    if (units.back() != 0) {
        mPosition = start;
        return false;
    }
    units.pop_back();
    *text = std::move(units);
    // Skips the padding too, so the next read starts on a word boundary.
    mPosition += static_cast<size_t>(padded(bytes));
    return true;
}

} // namespace android
