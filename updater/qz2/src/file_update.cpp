// The hex-text update file: the whole file in memory, checked before the first frame is sent.
#include <stdexcept>

#include "update_sources.h"

namespace QZ2 {

namespace {

// Upper limit on the file size in characters; two characters make one image byte, so the image
// holds at most 0x20000 bytes.
constexpr int64_t kMaxCharacters = 0x40000;
// Length fields from here on give a frame size L+2 beyond 16 bits.
constexpr uint32_t kFirstBadLength = 0xFFFE;

// Value of one hexadecimal digit in either case, or -1 for any other character.
int hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The size reported by the access object; a negative, oversized or odd size is refused, since
// every byte needs two digits.
uint32_t checkedSize(LowLevelAccess* access) {
    const int64_t size = access->GetUpdateFileLength();
    if (size < 0 || size > kMaxCharacters || size % 2 != 0) {
        throw std::runtime_error("bad input file size");
    }
    return static_cast<uint32_t>(size);
}

// Hex digits only, and length fields that chain exactly to the end of the image.
void checkText(const uint8_t* chars, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (hexValue(chars[i]) < 0) throw std::runtime_error("bad input file format");
    }
    const auto byteAt = [chars](uint32_t index) {
        return static_cast<uint32_t>(hexValue(chars[2 * index]) << 4 |
                                     hexValue(chars[2 * index + 1]));
    };
    const uint32_t bytes = count / 2;
    uint32_t position = 0;
    // Walks the frame chain: each step reads a 2-byte length L and jumps L+2 bytes. For example,
    // the 4 bytes 00 02 AB CD give L=2 and position 4, so the loop ends exactly at the end.
    while (position < bytes) {
        // A single leftover byte can't hold a length field.
        if (bytes - position < 2) throw std::runtime_error("bad frame format");
        const uint32_t length = byteAt(position) << 8 | byteAt(position + 1);
        if (length >= kFirstBadLength || length > bytes - position - 2) {
            throw std::runtime_error("bad frame format");
        }
        position += 2 + length;
    }
}

} // namespace

FileUpdate::CharHex::CharHex(uint32_t count) : mChars(count, 0) {}

uint8_t* FileUpdate::CharHex::GetBuffer() {
    return mChars.data();
}

bool FileUpdate::CharHex::IsEOF() const {
    return mCursor >= mChars.size();
}

uint8_t FileUpdate::CharHex::Next() {
    if (IsEOF()) return 0;
    // The high digit is read only when a full pair of characters remains, so an odd tail is
    // refused instead of being read past the end.
    const int high = mCursor + 1 < mChars.size() ? hexValue(mChars[mCursor]) : -1;
    const int low = high >= 0 ? hexValue(mChars[mCursor + 1]) : -1;
    if (high < 0 || low < 0) throw std::runtime_error("bad input file format");
    mCursor += 2;
    return static_cast<uint8_t>(high << 4 | low);
}

// The size is checked first, so the buffer is allocated only for a valid count; the text is then
// read and checked before any frame is cut.
FileUpdate::FileUpdate(LowLevelAccess* access) : FileUpdate(access, checkedSize(access)) {}

FileUpdate::FileUpdate(LowLevelAccess* access, uint32_t size) : mAccess(access), mText(size) {
    access->GetUpdateFileBuffer(mText.GetBuffer(), size);
    checkText(mText.GetBuffer(), size);
}

// Asks the access object again, so the answer is half the file's current length: all image bytes,
// length fields included.
uint32_t FileUpdate::GetTotalLength() {
    return static_cast<uint32_t>(mAccess->GetUpdateFileLength() / 2);
}

uint8_t FileUpdate::_Next() {
    return mText.Next();
}

bool FileUpdate::Done() {
    return mText.IsEOF();
}

} // namespace QZ2
