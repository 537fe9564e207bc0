// UPC-E/UPC-A expansion and compression, ISSN and ISBN from EAN-13.
#include <cstring>

#include "symbology.h"

namespace {

constexpr int kUpcELength = 8;
constexpr int kUpcALength = 12;
constexpr int kUpcADataDigits = 10;
constexpr int kInsertedDigits = 5;
constexpr int kEan13Length = 13;

// UPC-E expansion, indexed by the sixth UPC-E data digit: the number of leading data digits
// kept and the five digits inserted after them. Read the other way, each row is the UPC-A
// compression template of that digit ("AB00000CDE", ..., "ABCDE00009"), tried in row order.
struct UpcERow {
    int kept;
    char inserted[kInsertedDigits + 1];
};
constexpr UpcERow kUpcERows[] = {
        {2, "00000"}, {2, "10000"}, {2, "20000"}, {3, "00000"}, {4, "00000"},
        {5, "00005"}, {5, "00006"}, {5, "00007"}, {5, "00008"}, {5, "00009"},
};
static_assert(sizeof(kUpcERows) / sizeof(kUpcERows[0]) == 10);

constexpr int kIssnDigits = 7;
constexpr int kIsbnDigits = 9;
constexpr int kIsbn10Length = 10;
constexpr int kAddOnLength = 5;

bool isDigit(signed char c) {
    return c >= '0' && c <= '9';
}

bool hasPrefix(const signed char* data, const char* prefix) {
    return std::memcmp(data, prefix, std::strlen(prefix)) == 0;
}

// Modulo-11 check character over count digits weighted count + 1 down to 2: '0' to '9', or
// 'X' for 10.
signed char modulo11Check(const signed char* digits, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += (count + 1 - i) * (digits[i] - '0');
    }
    const int value = (11 - sum % 11) % 11;
    return static_cast<signed char>(value == 10 ? 'X' : '0' + value);
}

} // namespace

int UpcE_to_UpcA(const signed char* in, int inLength, signed char* out, int outLength) {
    if (inLength < kUpcELength || outLength < kUpcALength || !isDigit(in[6])) {
        return 0;
    }
    const UpcERow& row = kUpcERows[in[6] - '0'];
    int written = 0;
    out[written++] = in[0];
    for (int i = 1; i <= row.kept; ++i) {
        out[written++] = in[i];
    }
    for (int i = 0; i < kInsertedDigits; ++i) {
        out[written++] = row.inserted[i];
    }
    for (int i = row.kept + 1; i <= 5; ++i) {
        out[written++] = in[i];
    }
    out[written++] = in[7];
    return written;
}

int UpcA_to_UpcE(const signed char* in, int inLength, signed char* out, int outLength) {
    if (outLength < kUpcELength || inLength < kUpcALength) {
        return 0;
    }
    const signed char* data = in + 1;
    for (int e = 0; e < 10; ++e) {
        const UpcERow& row = kUpcERows[e];
        if (std::memcmp(data + row.kept, row.inserted, kInsertedDigits) != 0) {
            continue;
        }
        int written = 0;
        out[written++] = in[0];
        for (int i = 0; i < kUpcADataDigits; ++i) {
            if (i < row.kept || i >= row.kept + kInsertedDigits) {
                out[written++] = data[i];
            }
        }
        out[written++] = static_cast<signed char>('0' + e);
        out[written++] = in[kUpcALength - 1];
        return written;
    }
    return 0;
}

int convertToISSN(signed char* data, int length) {
    if (length < kEan13Length || !hasPrefix(data, "977")) {
        return 0;
    }
    // Keep the seven ISSN digits and the first variant digit, then the add-on after them.
    std::memmove(data, data + 3, kIssnDigits + 1);
    std::memmove(data + kIssnDigits + 1, data + kEan13Length, length - kEan13Length);
    data[kIssnDigits] = modulo11Check(data, kIssnDigits);
    return length - 5;
}

int convertToISBN(signed char* data, int length) {
    if (length < kEan13Length) {
        return 0;
    }
    const bool isbn10 = hasPrefix(data, "978");
    if (!isbn10 && !hasPrefix(data, "979")) {
        return 0;
    }
    // Only a five-digit add-on is kept: 1 to 4 in full, 5 without its first digit unless the
    // rest is "0000" or "9999"; any other add-on is dropped.
    const signed char* addOn = data + kEan13Length;
    int addOnLength = 0;
    if (length == kEan13Length + kAddOnLength) {
        if (addOn[0] >= '1' && addOn[0] <= '4') {
            addOnLength = kAddOnLength;
        } else if (addOn[0] == '5' && !hasPrefix(addOn + 1, "0000") &&
                   !hasPrefix(addOn + 1, "9999")) {
            addOn += 1;
            addOnLength = kAddOnLength - 1;
        }
    }
    const int isbnLength = isbn10 ? kIsbn10Length : kEan13Length;
    if (isbn10) {
        std::memmove(data, data + 3, kIsbnDigits);
        data[kIsbnDigits] = modulo11Check(data, kIsbnDigits);
    }
    std::memmove(data + isbnLength, addOn, addOnLength);
    return isbnLength + addOnLength;
}
