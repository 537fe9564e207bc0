// Reed-Solomon parity over GF(64) for the 4-state barcode.
#include "auspost.h"

namespace {

constexpr int kFieldSize = 64;
constexpr unsigned kPrimitivePolynomial = 0x43; // x^6 + x + 1

// x^4 + 30x^3 + 29x^2 + 17x + 48, from x^0 up.
constexpr unsigned char kGenerator[kAusPostParitySymbols + 1] = {48, 17, 29, 30, 1};

// Set once by RSInitialise, read only afterwards.
unsigned char gMultiply[kFieldSize][kFieldSize];

// Parity of the last RSEncode, lowest degree first.
unsigned char gParity[kAusPostParitySymbols];

unsigned timesX(unsigned a) {
    a <<= 1;
    return (a & kFieldSize) ? a ^ kPrimitivePolynomial : a;
}

bool buildMultiplyTable() {
    for (unsigned a = 0; a < kFieldSize; ++a) {
        // a * x^i for i = 0..5, by repeated multiplication by x.
        unsigned powers[6];
        powers[0] = a;
        for (int i = 1; i < 6; ++i) {
            powers[i] = timesX(powers[i - 1]);
        }
        for (unsigned b = 0; b < kFieldSize; ++b) {
            unsigned product = 0;
            for (int i = 0; i < 6; ++i) {
                if (b & (1u << i)) {
                    product ^= powers[i];
                }
            }
            gMultiply[a][b] = static_cast<unsigned char>(product);
        }
    }
    return true;
}

} // namespace

void RSInitialise(void) {
    static const bool sBuilt = buildMultiplyTable();
    (void)sBuilt;
}

const unsigned char* RSEncode(int count, const unsigned char* symbols) {
    RSInitialise();
    // Remainder of data(x) * x^4 divided by the generator, shifted in highest degree first.
    unsigned char remainder[kAusPostParitySymbols] = {};
    for (int k = 0; k < count; ++k) {
        const unsigned char feedback =
                (symbols[k] ^ remainder[kAusPostParitySymbols - 1]) & (kFieldSize - 1);
        for (int i = kAusPostParitySymbols - 1; i > 0; --i) {
            remainder[i] = remainder[i - 1] ^ gMultiply[feedback][kGenerator[i]];
        }
        remainder[0] = gMultiply[feedback][kGenerator[0]];
    }
    for (int i = 0; i < kAusPostParitySymbols; ++i) {
        gParity[i] = remainder[i];
    }
    return gParity;
}

const unsigned char* GetParitySymbols(void) {
    return gParity;
}
