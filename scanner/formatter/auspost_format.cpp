// 4-state barcode: customer-information decoding and the display formatter.
#include <cstdio>
#include <cstring>
#include <string>

#include "auspost.h"
#include "auspost_tables.h"

using namespace auspost;

const char* const bcmsg[7] = {
        "Barcode successfully encoded", "Invalid Format Control field",
        "Invalid Sorting Code field",   "Invalid customer information field",
        "Unable to encode data",        "Invalid barcode range",
        "Unable to decode data",
};

namespace {

constexpr int kPrefixLength = 11;   // "FCC,DPIDDPID"
constexpr int kParityTextRoom = 11; // "63 63 63 63"

int nDigitOf(const char* bars) {
    for (int d = 0; d < 10; ++d) {
        if (std::strncmp(bars, kNPairs[d], 2) == 0) {
            return '0' + d;
        }
    }
    return -1;
}

int cCharacterOf(const char* bars) {
    for (size_t i = 0; i < sizeof(kCTriples) / sizeof(kCTriples[0]); ++i) {
        if (std::strncmp(bars, kCTriples[i], 3) == 0) {
            return kCCharacters[i];
        }
    }
    return -1;
}

// Reads groups of width bars from the start until one has no character or too few bars
// remain; every bar after that must be '3'. The characters in out are terminated.
int decodeGroups(char* out, const char* bars, size_t width, int (*characterOf)(const char*)) {
    const size_t length = std::strlen(bars);
    size_t p = 0;
    for (; length - p >= width; p += width) {
        const int c = characterOf(bars + p);
        if (c < 0) {
            break;
        }
        *out++ = static_cast<char>(c);
    }
    *out = '\0';
    for (; p < length; ++p) {
        if (bars[p] != '3') {
            return kAusPostDecodeFailed;
        }
    }
    return kAusPostOk;
}

// Piece of the input between two positions, as a terminated text.
std::string piece(const signed char* in, int from, int to) {
    return std::string(reinterpret_cast<const char*>(in) + from, to - from);
}

int findComma(const signed char* in, int from, int length) {
    for (int i = from; i < length; ++i) {
        if (in[i] == ',') {
            return i;
        }
    }
    return -1;
}

} // namespace

int ApplyDecodeN(char* out, const char* bars) {
    return decodeGroups(out, bars, 2, nDigitOf);
}

int ApplyDecodeC(char* out, const char* bars) {
    const int result = decodeGroups(out, bars, 3, cCharacterOf);
    // The filler triple "333" decodes as 'z'.
    for (size_t n = std::strlen(out); n > 0 && out[n - 1] == 'z'; --n) {
        out[n - 1] = '\0';
    }
    return result;
}

int DecodeCustomerInfo(char* out, const char* bars) {
    if (ApplyDecodeN(out, bars) == kAusPostOk) {
        return 1;
    }
    if (ApplyDecodeC(out, bars) == kAusPostOk) {
        return 2;
    }
    std::strcpy(out, bars);
    return 0;
}

int AusPostalFormatter(const signed char* in, int inLength, signed char* out, int outLength) {
    char info[kAusPostMaxInfoBars + 1] = {};
    if (outLength < kPrefixLength + 1 || inLength < kPrefixLength) {
        return 0;
    }
    std::memcpy(out, in, kPrefixLength);
    out[kPrefixLength] = ',';

    // FCC before the first comma, DPID up to the second, customer information after it; the
    // input carries no terminator, so only inLength characters count.
    const int firstComma = findComma(in, 0, inLength);
    const int secondComma = firstComma < 0 ? -1 : findComma(in, firstComma + 1, inLength);
    const std::string fcc = piece(in, 0, firstComma < 0 ? inLength : firstComma);
    const std::string dpid =
            firstComma < 0 ? std::string()
                           : piece(in, firstComma + 1, secondComma < 0 ? inLength : secondComma);
    if (secondComma >= 0) {
        const int infoLength = inLength - secondComma - 1;
        if (infoLength > kAusPostMaxInfoBars) {
            return 0;
        }
        std::memcpy(info, in + secondComma + 1, infoLength);
    }

    char work[kAusPostBarTextSize];
    int length = kPrefixLength + 1;
    if (info[0] != '\0') {
        DecodeCustomerInfo(work, info);
        const int decodedLength = static_cast<int>(std::strlen(work));
        if (outLength - length < decodedLength + 1) {
            return 0;
        }
        std::memcpy(out + length, work, decodedLength);
        out[length + decodedLength] = ',';
        length += decodedLength + 1;
    }
    if (outLength - length < kParityTextRoom) {
        return 0;
    }
    int count = 0;
    if (BuildBarcode(fcc.c_str(), dpid.c_str(), info, work, &count) != kAusPostOk) {
        return length;
    }
    // Highest degree first, the order the symbols have in the barcode.
    const unsigned char* parity = GetParitySymbols();
    char text[kParityTextRoom + 1];
    const int textLength = std::snprintf(text, sizeof(text), "%u %u %u %u", parity[3], parity[2],
                                         parity[1], parity[0]);
    std::memcpy(out + length, text, textLength);
    return length + textLength;
}

int AusPostalRawData2NormalizedFormat(const char* bars, char countChar, char* out, int outLength) {
    // The bar count travels as the character of that code.
    const Layout* layout = layoutOfBars(countChar);
    if (!layout || outLength <= kPrefixLength + layout->infoBars()) {
        return 0;
    }
    // A text shorter than the count it claims is not read past its end.
    if (strnlen(bars, layout->bars) < static_cast<size_t>(layout->bars)) {
        return 0;
    }
    // Pairs are not validated: each digit is '0' + 3 * first bar + second bar.
    auto digitAt = [bars](int position) {
        return static_cast<char>('0' + 3 * (bars[position - 1] - '0') + (bars[position] - '0'));
    };
    int length = 0;
    for (int p = kFccFrom; p < kFccTo; p += 2) {
        out[length++] = digitAt(p);
    }
    out[length++] = ',';
    for (int p = kDpidFrom; p < kDpidTo; p += 2) {
        out[length++] = digitAt(p);
    }
    if (layout->infoBars() == 0) {
        return length;
    }
    out[length++] = ',';
    std::memcpy(out + length, bars + layout->infoFrom - 1, layout->infoBars());
    return length + layout->infoBars();
}
