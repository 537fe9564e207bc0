// 4-state barcode building: field encoders, layouts and Reed-Solomon parity bars.
#include <cstring>

#include "auspost.h"
#include "auspost_tables.h"

using namespace auspost;

namespace {

// Three bars of four values each make one symbol of 64 values, the size of the Reed-Solomon field.
constexpr int kBarsPerSymbol = 3;
// Data symbols of the longest barcode: (68 - 1 - 4) / 3 - 4 = 17, leaving out the terminator, the
// start and stop bars and the parity.
constexpr int kMaxDataSymbols = (kAusPostBarTextSize - 1 - 4) / kBarsPerSymbol - 4;

// BuildBarcode37/52/67 pick their rows by position.
static_assert(kLayouts[0].bars == 37 && kLayouts[1].bars == 52 && kLayouts[2].bars == 67);

bool isBar(char c) {
    return c >= '0' && c <= '3';
}

// Positions count from 1; no upper bound is checked, so callers keep fields inside the bar text.
bool isBadRange(int from, int to) {
    return from < 1 || to < from;
}

void fill(char* bars, int from, int to) {
    for (int p = from; p <= to; ++p) {
        bars[p - 1] = '3';
    }
}

// Writes a triple per character while three bars of room remain, then fills with '3'.
int convertTriples(char* bars, int from, int to, const char* text, bool lettersOnly) {
    if (isBadRange(from, to)) {
        return kAusPostInvalidRange;
    }
    int result = kAusPostOk;
    int p = from;
    // Only a whole triple is written: with from 1 and to 8, triples fill 1-3 and 4-6, p ends at 7
    // and bars 7-8 become '3'.
    for (; p + 2 <= to && *text != '\0'; ++text, p += kBarsPerSymbol) {
        const char* triple = cTripleOf(*text, lettersOnly);
        // An unencodable character leaves three spaces and a failure code, but encoding goes on,
        // so the rest of the field is still written.
        if (!triple) {
            triple = "   ";
            result = kAusPostEncodeFailed;
        }
        std::memcpy(bars + p - 1, triple, kBarsPerSymbol);
    }
    fill(bars, p, to);
    return result;
}

// Symbol of the three bars at text, or -1.
int symbolAt(const char* bars) {
    if (!isBar(bars[0]) || !isBar(bars[1]) || !isBar(bars[2])) {
        return -1;
    }
    // Base-4 value, first bar highest: "213" is 32 + 4 + 3 = 39.
    return 16 * (bars[0] - '0') + 4 * (bars[1] - '0') + (bars[2] - '0');
}

// Inverse of symbolAt: 39 is the bit pairs 10 01 11, giving "213".
void writeSymbol(char* bars, unsigned symbol) {
    bars[0] = static_cast<char>('0' + ((symbol >> 4) & 3));
    bars[1] = static_cast<char>('0' + ((symbol >> 2) & 3));
    bars[2] = static_cast<char>('0' + (symbol & 3));
}

// Start, FCC, DPID, customer information (or filler), parity and stop of one layout, in a
// zeroed bar text.
int buildLayout(char* bars, const Layout& layout, const char* fcc, const char* dpid,
                const char* info) {
    // Zeroing leaves the text terminated after the last bar, since the longest barcode is one bar
    // shorter than the buffer.
    std::memset(bars, 0, kAusPostBarTextSize);
    bars[0] = '1';
    bars[1] = '3';
    if (ConvertN(bars, kFccFrom, kFccTo, fcc) != kAusPostOk) {
        return kAusPostInvalidFcc;
    }
    if (ConvertN(bars, kDpidFrom, kDpidTo, dpid) != kAusPostOk) {
        return kAusPostInvalidSortingCode;
    }
    if (layout.infoBars() == 0) {
        bars[kFillerBarOf37 - 1] = '3';
    } else {
        // Text exactly as long as the field is taken as bars already; text of any other length is
        // encoded character by character.
        const bool raw = std::strlen(info) == static_cast<size_t>(layout.infoBars());
        const int result = raw ? ConvertB(bars, layout.infoFrom, layout.infoTo, info)
                               : ConvertC(bars, layout.infoFrom, layout.infoTo, info);
        if (result != kAusPostOk) {
            return kAusPostInvalidCustomerInfo;
        }
    }
    // Parity reads the data bars, so it must follow every field.
    const int result = AppendRSParity(bars, layout.bars);
    if (result != kAusPostOk) {
        return result;
    }
    bars[layout.bars - 2] = '1';
    bars[layout.bars - 1] = '3';
    return kAusPostOk;
}

} // namespace

int ConvertB(char* bars, int from, int to, const char* text) {
    if (isBadRange(from, to)) {
        return kAusPostInvalidRange;
    }
    int result = kAusPostOk;
    // Positions past the text's end become '3'; text longer than the field is cut off at to.
    for (int p = from; p <= to; ++p) {
        if (*text == '\0') {
            bars[p - 1] = '3';
            continue;
        }
        const char c = *text++;
        if (isBar(c)) {
            bars[p - 1] = c;
        } else {
            bars[p - 1] = ' ';
            result = kAusPostEncodeFailed;
        }
    }
    return result;
}

int ConvertN(char* bars, int from, int to, const char* text) {
    if (isBadRange(from, to) || (to - from + 1) % 2 != 0) {
        return kAusPostInvalidRange;
    }
    int result = kAusPostOk;
    for (int p = from; p < to; p += 2) {
        const char c = *text;
        // The pointer halts at the terminator, so a text shorter than the field leaves spaces in
        // the remaining pairs and fails.
        if (c != '\0') {
            ++text;
        }
        if (c >= '0' && c <= '9') {
            std::memcpy(bars + p - 1, kNPairs[c - '0'], 2);
        } else {
            std::memcpy(bars + p - 1, "  ", 2);
            result = kAusPostEncodeFailed;
        }
    }
    return result;
}

int ConvertC(char* bars, int from, int to, const char* text) {
    return convertTriples(bars, from, to, text, false);
}

int ConvertZ(char* bars, int from, int to, const char* text) {
    return convertTriples(bars, from, to, text, true);
}

int ConvertFill(char* bars, int from, int to) {
    if (isBadRange(from, to)) {
        return kAusPostInvalidRange;
    }
    fill(bars, from, to);
    return kAusPostOk;
}

int AppendRSParity(char* bars, int count) {
    // Symbols between the start and stop bars, less parity: 37 bars give 33 / 3 - 4 = 7, 52 give
    // 12 and 67 give 17; counts of 68 or more are rejected, keeping within the 17-entry array.
    const int dataSymbols = (count - 4) / kBarsPerSymbol - kAusPostParitySymbols;
    if (count >= kAusPostBarTextSize || dataSymbols < 1) {
        return kAusPostEncodeFailed;
    }
    static_assert(kMaxDataSymbols == 17);
    unsigned char symbols[kMaxDataSymbols];
    int result = kAusPostOk;
    char* p = bars + kFirstSymbolBar - 1;
    for (int k = 0; k < dataSymbols; ++k, p += kBarsPerSymbol) {
        const int symbol = symbolAt(p);
        // An invalid triple counts as symbol 0, so the parity bars are still written, but the
        // result reports the failure.
        if (symbol < 0) {
            result = kAusPostEncodeFailed;
        }
        symbols[k] = static_cast<unsigned char>(symbol < 0 ? 0 : symbol);
    }
    const unsigned char* parity = RSEncode(dataSymbols, symbols);
    // RSEncode answers lowest degree first; writing from index 3 down puts the highest-degree
    // parity symbol first in the barcode.
    for (int i = kAusPostParitySymbols - 1; i >= 0; --i, p += kBarsPerSymbol) {
        writeSymbol(p, parity[i]);
    }
    return result;
}

int BuildBarcode37(char* bars, const char* fcc, const char* dpid) {
    return buildLayout(bars, kLayouts[0], fcc, dpid, "");
}

int BuildBarcode52(char* bars, const char* fcc, const char* dpid, const char* info) {
    return buildLayout(bars, kLayouts[1], fcc, dpid, info);
}

int BuildBarcode67(char* bars, const char* fcc, const char* dpid, const char* info) {
    return buildLayout(bars, kLayouts[2], fcc, dpid, info);
}

// The layout comes from the FCC; bars are built in a local buffer, so out and count stay untouched
// when building fails.
int BuildBarcode(const char* fcc, const char* dpid, const char* info, char* out, int* count) {
    const Layout* layout = layoutOfFcc(fcc);
    if (!layout) {
        return kAusPostInvalidFcc;
    }
    char bars[kAusPostBarTextSize];
    const int result = buildLayout(bars, *layout, fcc, dpid, info);
    if (result != kAusPostOk) {
        return result;
    }
    std::memcpy(out, bars, kAusPostBarTextSize);
    *count = layout->bars;
    return kAusPostOk;
}
