// Trace printers of the wiphy dump: IEEE 802.11n HT capability fields.
#include "nl80211_client.h"
#include "nl80211_log.h"

// capa is the 16-bit HT capability field. Bit 0x2000 has no line of its own.
void print_ht_capability(uint16_t capa) {
    static const char* const kSmPowerSave[] = {"\t\t\tStatic SM Power Save\n",
                                               "\t\t\tDynamic SM Power Save\n", nullptr,
                                               "\t\t\tSM Power Save disabled\n"};
    static const char* const kRxStbc[] = {"\t\t\tNo RX STBC\n", "\t\t\tRX STBC 1-stream\n",
                                          "\t\t\tRX STBC 2-streams\n", "\t\t\tRX STBC 3-streams\n"};
    static constexpr struct {
        uint16_t bit;
        const char* text;
    } kFeatures[] = {{0x0010, "\t\t\tRX Greenfield\n"},
                     {0x0020, "\t\t\tRX HT20 SGI\n"},
                     {0x0040, "\t\t\tRX HT40 SGI\n"},
                     {0x0080, "\t\t\tTX STBC\n"}};

    NL80211_PRINT(0, "\t\tCapabilities: 0x%02x\n", capa);
    if (capa & 0x0001) NL80211_PRINT(0, "\t\t\tRX LDPC\n");
    NL80211_PRINT(0, "%s", (capa & 0x0002) ? "\t\t\tHT20/HT40\n" : "\t\t\tHT20\n");
    // Bits 2..3 pick the SM power save text. For example, 0x000C gives 3, which is "disabled". The
    // value 2 has a null entry and prints nothing.
    const char* smPowerSave = kSmPowerSave[(capa >> 2) & 3];
    if (smPowerSave != nullptr) NL80211_PRINT(0, "%s", smPowerSave);
    for (const auto& feature : kFeatures) {
        if (capa & feature.bit) NL80211_PRINT(0, "%s", feature.text);
    }
    // Bits 8..9 give the RX STBC streams. For example, 0x0200 gives 2 streams.
    NL80211_PRINT(0, "%s", kRxStbc[(capa >> 8) & 3]);
    if (capa & 0x0400) NL80211_PRINT(0, "\t\t\tHT Delayed Block Ack\n");
    NL80211_PRINT(0, "%s",
                  (capa & 0x0800) ? "\t\t\tMax AMSDU length: 7935 bytes\n"
                                  : "\t\t\tMax AMSDU length: 3839 bytes\n");
    NL80211_PRINT(0, "%s", (capa & 0x1000) ? "\t\t\tDSSS/CCK HT40\n" : "\t\t\tNo DSSS/CCK HT40\n");
    if (capa & 0x4000) NL80211_PRINT(0, "\t\t\t40 MHz Intolerant\n");
    if (capa & 0x8000) NL80211_PRINT(0, "\t\t\tL-SIG TXOP protection\n");
}

// Exponents 0..3 give 2^(13+e) - 1 bytes: 0 gives 8191 and 3 gives 65535. Larger values are logged
// at level 1 and not computed.
void print_ampdu_length(uint8_t exponent) {
    if (exponent > 3) {
        NL80211_PRINT(1, "\t\tMaximum RX AMPDU length: unrecognized bytes (exponent: %d)\n",
                      exponent);
        return;
    }
    NL80211_PRINT(0, "\t\tMaximum RX AMPDU length %d bytes (exponent: 0x0%02x)\n",
                  (1 << (13 + exponent)) - 1, exponent);
}

void print_ampdu_spacing(uint8_t spacing) {
    static const char* const kSpacing[] = {"No restriction", "1/4 usec", "1/2 usec", "1 usec",
                                           "2 usec",         "4 usec",   "8 usec",   "16 usec"};
    // kSpacing is indexed only when spacing is at most 7, so a larger value never reads past the
    // table.
    NL80211_PRINT(0, "\t\tMinimum RX AMPDU time spacing: %s (0x%02x)\n",
                  spacing > 7 ? "BUG (spacing more than 3 bits!)" : kSpacing[spacing], spacing);
}

namespace {

// The set indexes 0..76 of the RX MCS bitmap, runs shown as "first-last".
void printMcsIndexes(const uint8_t mcs[16]) {
    // previous is the last set index printed, or -1 before the first one. inRun records whether a
    // "-" has been printed for the current run.
    int previous = -1;
    bool inRun = false;
    // Index i is bit i % 8 of byte i / 8. Index 76 is bit 4 of byte 9, and the remaining bits of
    // the 16 bytes are not read.
    for (int i = 0; i <= 76; ++i) {
        if (!(mcs[i / 8] & (1 << (i % 8)))) continue;
        if (previous != i - 1 || previous < 0) {
            if (previous < 0) {
                NL80211_PRINT(0, " ");
            } else {
                NL80211_PRINT(0, " %d, ", previous);
            }
            NL80211_PRINT(0, "%d", i);
            inRun = false;
        } else if (!inRun) {
            NL80211_PRINT(0, "-");
            inRun = true;
        }
        previous = i;
    }
    // A run still open at the end has not had its last index printed, so it is closed here.
    if (inRun) NL80211_PRINT(0, "%d", previous);
    NL80211_PRINT(0, "\n");
}

} // namespace

void print_ht_mcs(const uint8_t mcs[16]) {
    // Byte 12 carries the TX flags. 0x01 means the TX set is defined, 0x02 means it differs from
    // RX, bits 2..3 give the stream count minus one, and 0x10 means unequal modulation.
    const uint8_t txFlags = mcs[12];
    const bool txSetDefined = txFlags & 0x01;
    const bool txSetDiffers = txFlags & 0x02;
    // A defined TX set equal to RX prints one combined list.
    if (txSetDefined && !txSetDiffers) {
        NL80211_PRINT(0, "\t\tHT TX/RX MCS rate indexes supported:");
        printMcsIndexes(mcs);
    } else if (txSetDefined) {
        NL80211_PRINT(0, "\t\tHT RX MCS rate indexes supported:");
        printMcsIndexes(mcs);
        NL80211_PRINT(0, "%s",
                      (txFlags & 0x10) ? "\t\tTX unequal modulation supported\n"
                                       : "\t\tTX unequal modulation not supported\n");
        // For example, txFlags 0x0F gives ((0x0F >> 2) & 3) + 1 = 4 streams.
        NL80211_PRINT(0, "\t\tHT TX Max spatial streams: %d\n", ((txFlags >> 2) & 3) + 1);
        NL80211_PRINT(0, "\t\tHT TX MCS rate indexes supported may differ\n");
    } else {
        // With no defined TX set, only the RX list is printed.
        NL80211_PRINT(0, "\t\tHT RX MCS rate indexes supported:");
        printMcsIndexes(mcs);
        NL80211_PRINT(0, "\t\tHT TX MCS rate indexes are undefined\n");
    }
}
