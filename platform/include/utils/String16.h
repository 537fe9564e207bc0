// 16-bit (UTF-16) strings of the Android platform interfaces.
#pragma once

#include <stddef.h>

#include <string>

#include <utils/String8.h>
#include "cv/export.h"

namespace android {

class CV_EXPORT String16 {
  public:
    String16() = default;
    // From UTF-8 text; a malformed sequence becomes U+FFFD.
    explicit String16(const char* utf8);
    explicit String16(const String8& utf8) : String16(utf8.string()) {}

    const char16_t* string() const { return mText.c_str(); }
    size_t size() const { return mText.size(); }

    bool operator==(const String16& o) const { return mText == o.mText; }
    bool operator!=(const String16& o) const { return mText != o.mText; }

  private:
    std::u16string mText;
};

} // namespace android
