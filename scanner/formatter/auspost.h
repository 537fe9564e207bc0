// Australia Post 4-state customer barcode: field encoders, barcode building with Reed-Solomon
// parity, customer-information decoding and the display formatter.
//
// Bar texts hold the characters '0' to '3' ('3' is the filler bar); bar positions count from 1.
// These functions share library-wide state (the last parity symbols) and are not reentrant:
// callers serialise them.
#pragma once

#include "cv/export.h"
#include "symbology.h"

// Result codes; bcmsg holds their texts.
enum AusPostResult : int {
    kAusPostOk = 0,
    kAusPostInvalidFcc = 1,
    kAusPostInvalidSortingCode = 2,
    kAusPostInvalidCustomerInfo = 3,
    kAusPostEncodeFailed = 4,
    kAusPostInvalidRange = 5,
    kAusPostDecodeFailed = 6,
};

// Size of a bar text buffer: the longest barcode (67 bars) and a terminator.
constexpr int kAusPostBarTextSize = 68;
// Longest customer-information field in bars.
constexpr int kAusPostMaxInfoBars = 31;
constexpr int kAusPostParitySymbols = 4;

extern "C" {

CV_EXPORT extern const char* const bcmsg[7];

// Display form of the normalized text "FCC,DPID[,bars]": FCC, DPID, decoded customer
// information and the four parity symbols. Answers the length written to out, or 0.
CV_EXPORT int AusPostalFormatter(const signed char* in, int inLength, signed char* out,
                                 int outLength);

// Normalized text from a raw barcode of countChar bars ('%' 37, '4' 52, 'C' 67); answers its
// length or 0.
CV_EXPORT int AusPostalRawData2NormalizedFormat(const char* bars, char countChar, char* out,
                                                int outLength);

// Decodes customer-information bars into out (at least strlen(bars) + 1 bytes): 1 N-decoded,
// 2 C-decoded, 0 copied unchanged.
CV_EXPORT int DecodeCustomerInfo(char* out, const char* bars);
CV_EXPORT int ApplyDecodeN(char* out, const char* bars);
CV_EXPORT int ApplyDecodeC(char* out, const char* bars);

// Builds a whole barcode into out (kAusPostBarTextSize bytes) and sets count to its bars.
CV_EXPORT int BuildBarcode(const char* fcc, const char* dpid, const char* info, char* out,
                           int* count);
// Build one layout into bars (kAusPostBarTextSize bytes).
CV_EXPORT int BuildBarcode37(char* bars, const char* fcc, const char* dpid);
CV_EXPORT int BuildBarcode52(char* bars, const char* fcc, const char* dpid, const char* info);
CV_EXPORT int BuildBarcode67(char* bars, const char* fcc, const char* dpid, const char* info);

// Field encoders over bar positions from..to (inclusive); each writes only inside its field.
CV_EXPORT int ConvertB(char* bars, int from, int to, const char* text);
CV_EXPORT int ConvertN(char* bars, int from, int to, const char* text);
CV_EXPORT int ConvertC(char* bars, int from, int to, const char* text);
CV_EXPORT int ConvertZ(char* bars, int from, int to, const char* text);
CV_EXPORT int ConvertFill(char* bars, int from, int to);

// Computes the parity of a barcode of count bars and writes it after the data bars.
CV_EXPORT int AppendRSParity(char* bars, int count);

// Reed-Solomon code over GF(64). RSEncode takes count data symbols, highest degree first, and
// answers the four parity symbols, lowest degree first; GetParitySymbols answers the last ones.
CV_EXPORT void RSInitialise(void);
CV_EXPORT const unsigned char* RSEncode(int count, const unsigned char* symbols);
CV_EXPORT const unsigned char* GetParitySymbols(void);

} // extern "C"
