// UTF-8 <-> UTF-16 conversion of String8 and String16.
#include <stdint.h>

#include "utils/String16.h"
#include "utils/String8.h"

namespace android {

namespace {

// U+FFFD, the Unicode replacement character.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `s`, advancing it; malformed input yields kReplacement.
char32_t decodeUtf8(const unsigned char*& s) {
    // A byte below 0x80 is its own code point; otherwise the lead byte's high bits choose how many
    // continuation bytes follow.
    const unsigned char lead = *s++;
    if (lead < 0x80) return lead;
    int extra;
    char32_t cp;
    char32_t min;
    // Two-byte form: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        // A continuation byte or a byte of 0xF8 and above cannot start a sequence; only that one
        // byte is consumed.
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        if ((*s & 0xC0) != 0x80) return kReplacement; // stops at the terminator too
        cp = (cp << 6) | (*s++ & 0x3F);
    }
    // Rejects overlong forms (0xC0 0x80 decodes to 0, below min 0x80), values past U+10FFFF and
    // surrogate halves.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// A null pointer gives an empty string.
String16::String16(const char* utf8) {
    if (utf8 == nullptr) return;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s != 0) {
        const char32_t cp = decodeUtf8(s);
        // Above the BMP a surrogate pair is written: U+1F600 less 0x10000 is 0xF600, so the units
        // are 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
        if (cp >= 0x10000) {
            mText += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            mText += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            mText += static_cast<char16_t>(cp);
        }
    }
}

String8::String8(const String16& text) {
    const char16_t* s = text.string();
    const char16_t* end = s + text.size();
    // Bounded by size(), not by a zero unit, so embedded zeros are converted too.
    while (s < end) {
        char32_t cp = *s++;
        // A high surrogate followed by a low one joins into one code point; a lone or reversed
        // half becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && s < end && *s >= 0xDC00 && *s <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*s++ - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        appendUtf8(mText, cp);
    }
}

} // namespace android
