// Code 32, Code 39 full ASCII and Codabar conversions.
#include <cstdint>

#include "symbology.h"

namespace {

// A character's Code 32 value is its position here, so '0' is 0 and 'Z' is 31; Aux32 reads six of
// them as one base-32 number, most significant first.
constexpr char kCode32Alphabet[] = "0123456789BCDFGHJKLMNPQRSTUVWXYZ";
constexpr char kCodabarAlphabet[] = "0123456789-$:/.+ABCD";
static_assert(sizeof(kCode32Alphabet) - 1 == 32);
static_assert(sizeof(kCodabarAlphabet) - 1 == 20);

// Full-ASCII meaning of "%" followed by the letters A to Z.
constexpr signed char kCode39PercentTable[] = {
        0x1B, 0x1C, 0x1D, 0x1E, 0x1F, ';', '<',  '=',  '>',  '?', '[',  '\\', ']',
        '^',  '_',  '{',  '|',  '}',  '~', 0x7F, 0x00, 0x40, '`', 0x7F, 0x7F, 0x7F,
};
static_assert(sizeof(kCode39PercentTable) == 26);

constexpr int kCode32Length = 6;
constexpr int kCode32Digits = 9;
// Six base-32 characters reach at most 32^6 - 1 = 1073741823, which fits uint32_t, so the loop
// cannot overflow; values above this cap would need ten digits and are refused.
constexpr uint32_t kCode32MaxValue = 999999999; // nine decimal digits

// Spacing mode groups only a 16-character code, or a 17-character one whose second-to-last
// character is a check.
constexpr int kCodabarSpacedLength = 16;
constexpr int kCodabarSpacedLengthWithCheck = 17;

// Position of c in alphabet, or -1. Never matches the terminator.
template <int N>
int positionIn(const char (&alphabet)[N], signed char c) {
    for (int i = 0; i < N - 1; ++i) {
        if (alphabet[i] == c) {
            return i;
        }
    }
    return -1;
}

bool isUpperLetter(signed char c) {
    return c >= 'A' && c <= 'Z';
}

// The character a Code 39 shift pair stands for, or -1 when the pair is not one.
int fullAsciiPair(signed char shift, signed char letter) {
    // isUpperLetter in the caller keeps letter in A to Z, so the percent-table index stays in
    // 0..25; '$' maps A..Z to 1..26, and '/' pairs only A to L, O and Z.
    switch (shift) {
        case '$':
            return letter - 64;
        case '+':
            return letter + ('a' - 'A');
        case '%':
            return kCode39PercentTable[letter - 'A'];
        case '/':
            if (letter <= 'L') {
                return letter - 32;
            }
            if (letter == 'O') {
                return '/';
            }
            if (letter == 'Z') {
                return ':';
            }
            return -1;
        default:
            return -1;
    }
}

// Sum of the decimal digits of 2 * digit.
int doubledDigitSum(int digit) {
    // Example: digit 7 doubles to 14, giving 1 + 4 = 5.
    const int doubled = 2 * digit;
    return doubled / 10 + doubled % 10;
}

} // namespace

int Aux32(const signed char* in, int inLength, signed char* out, int outLength) {
    if (inLength != kCode32Length) {
        return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < kCode32Length; ++i) {
        const int digit = positionIn(kCode32Alphabet, in[i]);
        if (digit < 0) {
            return 0;
        }
        value = value * 32 + digit;
    }
    if (value > kCode32MaxValue) {
        return 0;
    }
    // The value is split into nine decimal digits with leading zeros, most significant first:
    // "000010" is 32, which becomes 000000032.
    int digits[kCode32Digits];
    for (int i = kCode32Digits - 1; i >= 0; --i) {
        digits[i] = value % 10;
        value /= 10;
    }
    int total = 0;
    // Even indexes count as they are and odd ones as doubled-digit sums, and the total mod 10 must
    // equal the ninth digit. For 000000032 the total is doubledDigitSum(3) = 6, not 2, so it is
    // refused; "000000" gives all zeros and passes.
    for (int i = 0; i < kCode32Digits - 1; ++i) {
        total += (i % 2 == 0) ? digits[i] : doubledDigitSum(digits[i]);
    }
    // outLength is checked only after validation, so a too-small buffer answers 0 just as bad
    // input does.
    if (total % 10 != digits[kCode32Digits - 1] || outLength < kCode32Digits + 1) {
        return 0;
    }
    out[0] = 'A';
    for (int i = 0; i < kCode32Digits; ++i) {
        out[i + 1] = static_cast<signed char>('0' + digits[i]);
    }
    return kCode32Digits + 1;
}

int FullAsciiConv(signed char* data, int length) {
    int written = 0;
    // written never passes read, so rewriting the same array never overwrites a byte still to be
    // read; "+A" becomes 'a', while "+1" stays two characters.
    for (int read = 0; read < length;) {
        const int pair = (read + 1 < length && isUpperLetter(data[read + 1]))
                                 ? fullAsciiPair(data[read], data[read + 1])
                                 : -1;
        if (pair >= 0) {
            data[written++] = static_cast<signed char>(pair);
            read += 2;
        } else {
            data[written++] = data[read++];
        }
    }
    return written;
}

int LookUpCodabar(signed char character) {
    const int value = positionIn(kCodabarAlphabet, character);
    return value < 0 ? kCodabarInvalid : value;
}

int CheckMod16(const signed char* data, int length) {
    int sum = 0;
    for (int i = 0; i < length; ++i) {
        const int value = LookUpCodabar(data[i]);
        if (value == kCodabarInvalid) {
            return 0;
        }
        sum += value;
    }
    // A zero or negative length sums to 0 and answers 1; any character outside the alphabet
    // answers 0.
    return sum % 16 == 0 ? 1 : 0;
}

int CodabarFormatter(const signed char* in, int inLength, signed char* out, int outLength,
                     int flags) {
    const bool spacing =
            (flags & kCodabarSpacing) &&
            (inLength == kCodabarSpacedLength ||
             (inLength == kCodabarSpacedLengthWithCheck && (flags & kCodabarHasCheck)));
    if (spacing) {
        // Spacing forces start and stop removal and discards any check character, whatever the
        // caller asked for.
        flags = (flags | kCodabarDropStartStop) & ~kCodabarKeepCheck;
        if (outLength <= kCodabarSpacedLength) {
            return 0;
        }
    }
    const bool dropCheck = (flags & kCodabarHasCheck) && !(flags & kCodabarKeepCheck);
    int written = 0;
    for (int j = 0; j < inLength; ++j) {
        const bool startOrStop = j == 0 || j == inLength - 1;
        const bool drop = startOrStop ? (flags & kCodabarDropStartStop) != 0
                                      : (j == inLength - 2 && dropCheck);
        if (drop) {
            continue;
        }
        if (written >= outLength) {
            return 0;
        }
        out[written++] = in[j];
        // Example with 16 characters: j=0 and j=15 are dropped and a space follows positions 1, 5
        // and 10, giving 1+1+4+1+5+1+4 = 17 characters, answered as -17; this is why outLength
        // must exceed 16.
        if (spacing && (j == 1 || j == 5 || j == 10) && written < outLength) {
            out[written++] = ' ';
        }
    }
    return spacing ? -written : written;
}
