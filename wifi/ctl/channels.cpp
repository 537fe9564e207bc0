// Channel table, frequency/channel conversions and station-address texts.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "channels.h"
#include "nl80211_client.h"
#include "nl80211_log.h"

namespace wlan {

namespace {

// The table holds 14 low-band channels (1 to 14) and 24 channels from 36 to 165, so 14 + 24 = 38.
// Both tables and every loop over them are sized by this count.
constexpr int kChannelCount = 38;
// DBSearchFreq returns this value as a uint8_t when it finds no entry. It can never be a real
// index, because indexes run only from 0 to 37.
constexpr uint8_t kNotFound = 255;

struct ChannelEntry {
    int32_t channel;
    int32_t mhz;
};

// Channels 1 to 13 are 5 MHz apart from 2412. For example, channel 13 gives 2412 + 5 * 12 = 2472.
// Channel 14 does not follow that formula and is fixed at 2484.
constexpr ChannelEntry ch24(int32_t channel) {
    return {channel, channel == 14 ? 2484 : 2412 + 5 * (channel - 1)};
}
// Channel 36 gives 5180 and channel 165 gives 5825. These are the same bounds that DBSearchFreq
// checks for the upper band.
constexpr ChannelEntry ch5(int32_t channel) {
    return {channel, 5000 + 5 * channel};
}

// Every channel the unit uses, with its centre frequency.
constexpr ChannelEntry channelDB[kChannelCount] = {
        ch24(1),  ch24(2),  ch24(3),  ch24(4),  ch24(5),  ch24(6),  ch24(7),  ch24(8),
        ch24(9),  ch24(10), ch24(11), ch24(12), ch24(13), ch24(14), ch5(36),  ch5(40),
        ch5(44),  ch5(48),  ch5(52),  ch5(56),  ch5(60),  ch5(64),  ch5(100), ch5(104),
        ch5(108), ch5(112), ch5(116), ch5(120), ch5(124), ch5(128), ch5(132), ch5(136),
        ch5(140), ch5(149), ch5(153), ch5(157), ch5(161), ch5(165)};

// The same channel numbers in ascending order, for the binary search.
constexpr int32_t kSortedChannels[kChannelCount] = {
        1,  2,  3,  4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  36,  40,  44,  48,  52,
        56, 60, 64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140, 149, 153, 157, 161, 165};
// The binary search and the frequency table must have the same length, or kChannelCount would be
// wrong for one of them.
static_assert(sizeof(channelDB) / sizeof(channelDB[0]) ==
                      sizeof(kSortedChannels) / sizeof(kSortedChannels[0]),
              "one sorted number per channel entry");

} // namespace

// index must be in 0..kChannelCount-1, as in a DBSearchFreq result. Check a result against
// kNotFound (255) before passing it here.
int channelAt(int index) {
    return channelDB[index].channel;
}

} // namespace wlan

// The driver's frequency is an unsigned 32-bit reply value: the low band's formula is worked
// out in 64 bits so that no value overflows.
int freq2channel(int mhz) {
    // Channel 14 sits 12 MHz above channel 13 rather than 5, so it cannot come from the formula
    // below.
    if (mhz == 2484) return 14;
    // 2412 gives (2412 - 2407) / 5 = 1, and 2472 gives 13. Division truncates toward zero, so
    // values below 2412 give 0 or negative channels.
    if (mhz <= 2483) return static_cast<int>((int64_t{mhz} - 2407) / 5);
    // The 4.9 GHz range counts from 4000, so 4920 gives 184.
    if (mhz >= 4910 && mhz <= 4980) return (mhz - 4000) / 5;
    // This covers everything from 2485 up to 45000 outside 4910..4980. For example, 5180 gives 36
    // and 5825 gives 165.
    if (mhz <= 45000) return (mhz - 5000) / 5;
    // The 60 GHz channels are 2160 MHz apart. 58320 gives 1 and 64800 gives 4.
    if (mhz >= 58320 && mhz <= 64800) return (mhz - 56160) / 2160;
    // Frequencies from 45001 to 58319, and those above 64800, map to 0.
    return 0;
}

// This has no 4.9 GHz or 60 GHz cases. For example, 4920 gives 984 - 1000 = -16 here but 184 in
// freq2channel, while 5180 gives 36 in both.
int ieee80211_frequency_to_channel(int mhz) {
    if (mhz == 2484) return 14;
    if (mhz < 2484) return static_cast<int>((int64_t{mhz} - 2407) / 5);
    return mhz / 5 - 1000;
}

uint8_t DBSearchFreq(int mhz) {
    // This rejects frequencies below channel 1 and the gap between 2485 and 4999 MHz.
    if (mhz < 2412 || (mhz > 2484 && mhz < 5000)) {
        NL80211_PRINT(0, "\n %s - In freq %d, not in 2.4band\n", "DBSearchFreq", mhz);
        return wlan::kNotFound;
    }
    // Above 5000 only 5180..5825 passes. Exactly 5000, or an in-band value that is not on a
    // channel such as 2413, passes both checks and still ends in kNotFound from the loop.
    if (mhz > 5000 && (mhz < 5180 || mhz > 5825)) {
        NL80211_PRINT(0, "\n %s - In freq %d, not in 5.0band\n", "DBSearchFreq", mhz);
        return wlan::kNotFound;
    }
    // The result is an index into channelDB, not a channel number. For example, 5180 returns 14,
    // and channelAt(14) gives 36.
    for (int i = 0; i < wlan::kChannelCount; ++i) {
        if (wlan::channelDB[i].mhz == mhz) return static_cast<uint8_t>(i);
    }
    return wlan::kNotFound;
}

// This returns 0 when channel is in the table and -1 otherwise, and it depends on kSortedChannels
// being ascending. For 36 the middles are 18 (52), 8 (9), 13 (14), 15 (40), then 14 (36), which is
// found.
int search_list_of_channels(int channel) {
    int low = 0;
    int high = wlan::kChannelCount - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (wlan::kSortedChannels[middle] == channel) return 0;
        if (wlan::kSortedChannels[middle] < channel) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return -1;
}

// out must hold at least 18 bytes: 12 hex digits, 5 colons and the NUL. The digits are lowercase.
char* mac_addr_n2a(char* out, const uint8_t mac[6]) {
    snprintf(out, 18, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
             mac[5]);
    return out;
}

// text is changed in place, because each colon is overwritten with a NUL. After the sixth field
// the loop stops, so any text that follows it is not examined.
int mac_addr_a2n(uint8_t mac[6], char* text) {
    uint8_t parsed[6];
    char* field = text;
    for (int i = 0; i < 6; ++i) {
        if (field == nullptr) return -1; // the text ended before the sixth field
        char* colon = strchr(field, ':');
        if (colon != nullptr) *colon = '\0';
        char* end = nullptr;
        const unsigned long value = strtoul(field, &end, 16);
        // This rejects an empty field, any trailing non-hex character (as in "1g"), and values
        // above 0xff.
        if (end == field || *end != '\0' || value > 0xff) return -1;
        parsed[i] = static_cast<uint8_t>(value);
        field = colon != nullptr ? colon + 1 : nullptr;
    }
    // mac is written only after all six fields parse, so on -1 it keeps its old bytes, though text
    // may already be cut at colons.
    memcpy(mac, parsed, sizeof(parsed));
    return 0;
}
