// Symbology conversions of decoded barcode text.
//
// Texts are signed char runs with explicit lengths (no terminator). Every function keeps no
// state and answers a length, or 0 when nothing was converted.
#pragma once

#include "cv/export.h"

extern "C" {

// Code 32 (Italian pharmacode): six base-32 characters to "A" + nine digits; answers 10 or 0.
CV_EXPORT int Aux32(const signed char* in, int inLength, signed char* out, int outLength);

// Code 39 full-ASCII shift pairs to ASCII, in place; answers the new length.
CV_EXPORT int FullAsciiConv(signed char* data, int length);

// The Codabar value (0 to 19) of a character, or kCodabarInvalid.
CV_EXPORT int LookUpCodabar(signed char character);

// 1 when the Codabar modulo-16 check over all characters holds, else 0.
CV_EXPORT int CheckMod16(const signed char* data, int length);

// Codabar output formatting; answers the output length, negated in spacing mode, or 0 when out
// is too small.
CV_EXPORT int CodabarFormatter(const signed char* in, int inLength, signed char* out, int outLength,
                               int flags);

// UPC-E (number system, six digits, check) to UPC-A; answers 12 or 0.
CV_EXPORT int UpcE_to_UpcA(const signed char* in, int inLength, signed char* out, int outLength);

// UPC-A to UPC-E; answers 8 or 0.
CV_EXPORT int UpcA_to_UpcE(const signed char* in, int inLength, signed char* out, int outLength);

// EAN-13 "977" serial number to ISSN (plus add-on), in place; answers the new length or 0.
CV_EXPORT int convertToISSN(signed char* data, int length);

// EAN-13 "978"/"979" book number to ISBN (plus kept add-on), in place; answers the new length
// or 0.
CV_EXPORT int convertToISBN(signed char* data, int length);

} // extern "C"

constexpr int kCodabarInvalid = 127;

// CodabarFormatter flags.
enum CodabarFlags : int {
    kCodabarHasCheck = 1,      // the second-to-last character is a check character
    kCodabarKeepCheck = 2,     // keep that check character
    kCodabarDropStartStop = 4, // drop the first and last characters
    kCodabarSpacing = 8,       // group a 16-digit code with spaces
};
