// 8-bit (UTF-8) and 16-bit (UTF-16) strings of the Android platform interfaces.
#pragma once

#include <stddef.h>

#include <string>
#include "cv/export.h"

namespace android {

// Only a forward declaration: the constructor taking a String16 is defined outside this header, so
// no String16 members are needed here.
class String16;

class CV_EXPORT String8 {
  public:
    String8() = default;
    // A null pointer yields an empty string instead of reaching std::string with null.
    String8(const char* text) : mText(text ? text : "") {}
    // Copies exactly length bytes, so embedded zero bytes are kept.
    String8(const char* text, size_t length) : mText(text, length) {}
    explicit String8(const String16& text);

    const char* string() const { return mText.c_str(); }
    const char* c_str() const { return mText.c_str(); }
    size_t length() const { return mText.size(); }
    size_t size() const { return mText.size(); }
    bool isEmpty() const { return mText.empty(); }

    bool operator==(const String8& o) const { return mText == o.mText; }
    bool operator!=(const String8& o) const { return mText != o.mText; }
    // Byte-wise order of the UTF-8 text, so String8 can key an ordered container.
    bool operator<(const String8& o) const { return mText < o.mText; }

  private:
    std::string mText;
};

} // namespace android
