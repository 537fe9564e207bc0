// Tables of the 4-state barcode: layouts, N and C encodings.
#pragma once

#include <cstring>

namespace auspost {

// One barcode layout: the format control codes that select it, its bar count and its
// customer-information field (0..0 when it has none).
struct Layout {
    const char* fccs[4];
    int bars;
    int infoFrom;
    int infoTo;

    int infoBars() const { return infoTo ? infoTo - infoFrom + 1 : 0; }
};

inline constexpr Layout kLayouts[] = {
        {{"11", "87", "45", "92"}, 37, 0, 0},
        {{"59"}, 52, 23, 38},
        {{"62", "44"}, 67, 23, 53},
};

// Layout of a format control code (its first two characters count), or nullptr.
inline const Layout* layoutOfFcc(const char* fcc) {
    for (const Layout& layout : kLayouts) {
        for (const char* code : layout.fccs) {
            if (code && std::strncmp(fcc, code, 2) == 0) {
                return &layout;
            }
        }
    }
    return nullptr;
}

inline const Layout* layoutOfBars(int bars) {
    for (const Layout& layout : kLayouts) {
        if (layout.bars == bars) {
            return &layout;
        }
    }
    return nullptr;
}

// Bar positions of the fixed fields.
constexpr int kFccFrom = 3;
constexpr int kFccTo = 6;
constexpr int kDpidFrom = 7;
constexpr int kDpidTo = 22;
constexpr int kFillerBarOf37 = 23;
constexpr int kFirstSymbolBar = 3;

// N encoding: two bars per digit.
inline constexpr char kNPairs[10][3] = {"00", "01", "02", "10", "11", "12", "20", "21", "22", "30"};

// C encoding: three bars per character, in the order decoding tries them (digits, upper-case,
// lower-case, space and #). The groups share no triple.
inline constexpr char kCCharacters[] =
        "0123456789"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
        "abcdefghijklmnopqrstuvwxyz"
        " #";
inline constexpr char kCTriples[][4] = {
        // 0 to 9
        "222", "300", "301", "302", "310", "311", "312", "320", "321", "322",
        // A to Z
        "000", "001", "002", "010", "011", "012", "020", "021", "022", "100", "101", "102", "110",
        "111", "112", "120", "121", "122", "200", "201", "202", "210", "211", "212", "220", "221",
        // a to z
        "023", "030", "031", "032", "033", "103", "113", "123", "130", "131", "132", "133", "203",
        "213", "223", "230", "231", "232", "233", "303", "313", "323", "330", "331", "332", "333",
        // space, #
        "003", "013"};
static_assert(sizeof(kCTriples) / sizeof(kCTriples[0]) == sizeof(kCCharacters) - 1);

constexpr int kCFirstUpper = 10;
constexpr int kCLetterCount = 26;

// The C triple of a character, or nullptr; lettersOnly limits it to A to Z.
inline const char* cTripleOf(char c, bool lettersOnly) {
    if (c == '\0') {
        return nullptr;
    }
    const char* found = std::strchr(kCCharacters, c);
    if (!found) {
        return nullptr;
    }
    const int index = static_cast<int>(found - kCCharacters);
    if (lettersOnly && (index < kCFirstUpper || index >= kCFirstUpper + kCLetterCount)) {
        return nullptr;
    }
    return kCTriples[index];
}

} // namespace auspost
