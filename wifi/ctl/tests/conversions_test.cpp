// Channel conversions, station-address texts and status messages.
#include <limits.h>
#include <string.h>

#include "nl80211_client.h"
#include "wlan_fixture.h"

namespace wlantest {
namespace {

// Frequencies in MHz across the bands: 2412 is channel 1, 5180 is 36 and 60480 is 2. 100000 and
// 50000 fall in no band and give 0, and INT_MIN pins the result at the bottom of the int range.
TEST(Conversions, Freq2Channel) {
    const std::pair<int, int> cases[] = {
            {2484, 14},  {2412, 1},   {2472, 13},    {5180, 36},           {4920, 184},
            {4980, 196}, {5825, 165}, {45000, 8000}, {60480, 2},           {58320, 1},
            {64800, 4},  {100000, 0}, {50000, 0},    {INT_MIN, -429497211}};
    for (const auto& [mhz, channel] : cases)
        EXPECT_EQ(channel, freq2channel(mhz)) << mhz;
}

// ieee80211_frequency_to_channel differs from freq2channel at 4.9 GHz: 4920 gives -16 here but 184
// above.
TEST(Conversions, OlderFrequencyRule) {
    const std::pair<int, int> cases[] = {{2484, 14},  {2412, 1}, {5180, 36},
                                         {4920, -16}, {5000, 0}, {INT_MIN, -429497211}};
    for (const auto& [mhz, channel] : cases)
        EXPECT_EQ(channel, ieee80211_frequency_to_channel(mhz)) << mhz;
}

// DBSearchFreq answers a table index only for an exact frequency: 2412 is row 0 and 5180 is row
// 14, while a neighbour such as 2413 or 5179 gives 255.
TEST(Conversions, DBSearchFreq) {
    const std::pair<int, int> cases[] = {{2412, 0},   {2484, 13},  {5180, 14},  {5825, 37},
                                         {5745, 33},  {2413, 255}, {5000, 255}, {2411, 255},
                                         {2485, 255}, {5179, 255}, {5826, 255}, {5190, 255}};
    for (const auto& [mhz, index] : cases)
        EXPECT_EQ(index, DBSearchFreq(mhz)) << mhz;
}

// Answers 0 when the channel is in the table and -1 otherwise; 38, 42 and 46 are absent even
// though they lie between the listed 36 and 64.
TEST(Conversions, SearchListOfChannels) {
    for (int channel : {1, 13, 14, 36, 64, 100, 140, 149, 165})
        EXPECT_EQ(0, search_list_of_channels(channel)) << channel;
    for (int channel : {0, 15, 38, 42, 46, 144, 166, -1})
        EXPECT_EQ(-1, search_list_of_channels(channel)) << channel;
}

TEST(StationAddress, TextToBytes) {
    struct Case {
        const char* text;
        int result;
        uint8_t mac[6];
    };
    // A refused text leaves the caller's address (9s) as it was, fields before the bad one too.
    const Case cases[] = {
            {"00:1a:2B:3c:4d:ff", 0, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xff}},
            {"1:2:3:4:5:6:junk", 0, {1, 2, 3, 4, 5, 6}}, // a seventh field is ignored
            {"00:1a:2b", -1, {9, 9, 9, 9, 9, 9}},
            {"00:1a:2b:3c:4d:fff", -1, {9, 9, 9, 9, 9, 9}},
            {"00:1a:2b:3c:4d:", -1, {9, 9, 9, 9, 9, 9}},
            {"00:1a:zz:3c:4d:5e", -1, {9, 9, 9, 9, 9, 9}},
            {"", -1, {9, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each text is copied, NUL included, into its own writable buffer before parsing.
        std::vector<char> text(c.text, c.text + strlen(c.text) + 1);
        uint8_t mac[6] = {9, 9, 9, 9, 9, 9};
        EXPECT_EQ(c.result, mac_addr_a2n(mac, text.data()));
        EXPECT_EQ(0, memcmp(c.mac, mac, 6));
    }
}

TEST(StationAddress, BytesToText) {
    const uint8_t mac[6] = {0x00, 0x1a, 0xb2, 0x03, 0xff, 0x10};
    // The buffer holds 17 characters plus the NUL: six two-digit hex fields and five colons.
    char text[18];
    // Returns the buffer it was given, filled with lower-case hex.
    EXPECT_EQ(text, mac_addr_n2a(text, mac));
    EXPECT_STREQ("00:1a:b2:03:ff:10", text);
}

using StatusMessages = WlanTest;

TEST_F(StatusMessages, OnlyErrorsAreWritten) {
    const std::pair<int, const char*> cases[] = {
            {-1000, nullptr},
            {-1045, nullptr},
            {-2019, "Invalid module value for logging selected\n"},
            {-2047, "Invalid value to select TKIP feature enabledisable\n"},
            {-3003, "Error :Data rate can't be zero\n"},
            {-999, "Invalid Errorno \n"},
            {-4000, "Invalid Errorno \n"},
            {-1046, "Invalid Errorno \n"},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        log.clear();
        nl80211_validation(code);
        // Level-0 progress codes expect no collected line, while errors and unknown codes expect
        // exactly one line.
        EXPECT_EQ(text ? std::vector<std::string>{text} : std::vector<std::string>{}, logged());
    }
}

} // namespace
} // namespace wlantest
