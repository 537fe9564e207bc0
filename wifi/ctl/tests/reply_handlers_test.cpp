// Reply handlers: what each one takes from the fake driver's answers.
#include <string.h>

#include <netlink/errno.h>

#include "nl80211_client.h"
#include "reply_bytes.h"
#include "reply_parsing.h"
#include "wlan_fixture.h"

namespace wlantest {
namespace {

using cvtest::encodeAttrs;
using cvtest::NlAttr;

// One frequency entry of a band.
NlAttr frequency(uint32_t mhz, bool disabled = false) {
    // Attribute 1 carries the frequency in MHz and 6 a power value; the flag attribute 2 marks the
    // entry disabled, which is the only thing a disabled entry adds.
    std::vector<NlAttr> attrs{NlAttr::u32(1, mhz), NlAttr::u32(6, 2000)};
    if (disabled) attrs.push_back(NlAttr::flag(2));
    return NlAttr::nested(0, attrs);
}

// A wiphy dump message with one band per frequency list.
Bytes wiphy(const std::vector<std::vector<NlAttr>>& bands) {
    std::vector<NlAttr> bandAttrs;
    for (const auto& freqs : bands) {
        // Each band also carries the trace-only attributes in their expected sizes (a 16-byte MCS
        // set under 3, an HT capability under 4, A-MPDU factor and density under 5 and 6, one
        // bitrate under 2), so channel extraction is tested beside a normal trace.
        bandAttrs.push_back(NlAttr::nested(
                0, {NlAttr::nested(1, freqs), NlAttr::u16(4, 0x19ef), NlAttr::u8(5, 3),
                    NlAttr::u8(6, 6), NlAttr::bytes(3, Bytes(16, 0xff)),
                    NlAttr::nested(2, {NlAttr::nested(0, {NlAttr::u32(1, 10)})})}));
    }
    // Attribute 2 holds the wiphy name and 22 the nested bands.
    return encodeAttrs({NlAttr::string(2, "phy0"), NlAttr::nested(22, bandAttrs)});
}

using WiphyDumpTest = WlanTest;

TEST_F(WiphyDumpTest, DisabledChannelsAreDropped) {
    fake->answer(1, {wiphy({{frequency(2412), frequency(2417, true), frequency(2422)},
                            {frequency(5180), frequency(5200, true)}})});
    channel_list_t list{};
    EXPECT_EQ(0, nl80211_get_channels(&list));
    // 2412 and 2422 MHz give channels 1 and 3, and 5180 gives 36; the disabled 2417 and 5200 are
    // left out, and channels[3] stays 0 because nothing is written past count.
    EXPECT_EQ(3, list.count);
    EXPECT_EQ(1, list.channels[0]);
    EXPECT_EQ(3, list.channels[1]);
    EXPECT_EQ(36, list.channels[2]);
    EXPECT_EQ(0, list.channels[3]);
    EXPECT_TRUE(logged().empty()); // the wiphy's trace is dropped
}

TEST_F(WiphyDumpTest, AllDisabledGivesNoChannel) {
    fake->answer(1, {wiphy({{frequency(2412, true), frequency(2417, true)}})});
    channel_list_t list{};
    EXPECT_EQ(0, nl80211_get_channels(&list));
    EXPECT_EQ(0, list.count);
    EXPECT_EQ(0, list.channels[0]);
}

TEST_F(WiphyDumpTest, KeepsTheFirstHundredChannels) {
    std::vector<NlAttr> freqs;
    // Frequencies 5000 + 5 * i for i = 0 to 100: 101 entries, one more than the list keeps.
    for (uint32_t i = 0; i < 101; ++i)
        freqs.push_back(frequency(5000 + 5 * i));
    fake->answer(1, {wiphy({freqs})});
    channel_list_t list{};
    EXPECT_EQ(0, nl80211_get_channels(&list));
    EXPECT_EQ(100, list.count);
    // 5000 MHz maps to channel 0 and 5495 (i = 99) to 99, so the first hundred entries are kept in
    // order and the 101st, 5500, is dropped.
    EXPECT_EQ(0, list.channels[0]);
    EXPECT_EQ(99, list.channels[99]);
}

TEST_F(WiphyDumpTest, MalformedFrequencyLeavesTheListUntouched) {
    // A 2-byte frequency and an 8-byte one both fail the parse; the whole message is then dropped,
    // even the valid 2412 before it, so the prefilled count 1 and channel 11 survive.
    for (const NlAttr& freq : {NlAttr::u16(1, 2412), NlAttr::bytes(1, Bytes(8, 0x01))}) {
        fake->answer(1, {wiphy({{frequency(2412), NlAttr::nested(0, {freq})}})});
        log.clear();
        channel_list_t list{};
        list.count = 1;
        list.channels[0] = 11;
        EXPECT_EQ(0, nl80211_get_channels(&list));
        EXPECT_EQ(1, list.count);
        EXPECT_EQ(11, list.channels[0]);
        ASSERT_EQ(1u, logged().size());
        EXPECT_EQ(0u, logged()[0].rfind("Parse err -", 0));
    }
}

TEST_F(WiphyDumpTest, TraceOnlyAttributesOfAnOddSizeAreSkipped) {
    // Each odd attribute ends the message, so that a read of its expected size runs past the
    // received bytes (caught by the sanitizers); none of them may empty the channel list.
    struct Case {
        const char* name;
        std::vector<NlAttr> band;       // the frequencies 2412 and 2417, and what ends the band
        std::vector<NlAttr> messageEnd; // behind the bands
        const char* logged = nullptr;
    };
    const auto band = [](std::vector<NlAttr> end) {
        end.insert(end.begin(), NlAttr::nested(1, {frequency(2412), frequency(2417)}));
        return end;
    };
    // Here the odd attribute sits inside the last frequency entry: 2417 with a zero-length power
    // attribute 6, and no other band attribute.
    const NlAttr emptyPower = NlAttr::nested(
            1, {frequency(2412), NlAttr::nested(0, {NlAttr::u32(1, 2417), NlAttr::bytes(6, {})})});
    const Case cases[] = {
            {"MCS set of 2 bytes", band({NlAttr::bytes(3, Bytes(2, 0xff))}), {}},
            {"empty HT capability", band({NlAttr::bytes(4, {})}), {}},
            {"empty A-MPDU factor", band({NlAttr::bytes(5, {})}), {}},
            {"empty A-MPDU density", band({NlAttr::bytes(6, {})}), {}},
            {"empty bitrate",
             band({NlAttr::nested(2, {NlAttr::nested(0, {NlAttr::bytes(1, {})})})}),
             {}},
            {"empty maximum TX power", {emptyPower}, {}},
            {"name without its NUL", band({}), {NlAttr::bytes(2, {'p', 'h', 'y'})}},
            // The same factor in its own size is traced: the one line of the dump that is logged.
            {"A-MPDU factor as u8",
             band({NlAttr::u8(5, 7)}),
             {},
             "\t\tMaximum RX AMPDU length: unrecognized bytes (exponent: 7)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The band list under 22 holds one band built from the case, and messageEnd follows as
        // top-level attributes.
        std::vector<NlAttr> message = {NlAttr::nested(22, {NlAttr::nested(0, c.band)})};
        message.insert(message.end(), c.messageEnd.begin(), c.messageEnd.end());
        fake->answer(1, {encodeAttrs(message)});
        log.clear();
        channel_list_t list{};
        EXPECT_EQ(0, nl80211_get_channels(&list));
        // Both frequencies must still yield channels 1 and 2, whatever the odd attribute.
        EXPECT_EQ(2, list.count);
        EXPECT_EQ(1, list.channels[0]);
        EXPECT_EQ(2, list.channels[1]);
        EXPECT_EQ(c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{},
                  logged());
    }
}

TEST_F(WiphyDumpTest, NoBandsLeavesTheListUntouched) {
    fake->answer(1, {encodeAttrs({NlAttr::string(2, "phy0")})});
    channel_list_t list{};
    EXPECT_EQ(0, nl80211_get_channels(&list));
    // A reply with only the name writes nothing, so the zeroed list keeps count 0.
    EXPECT_EQ(0, list.count);
}

using StationTest = WlanTest;

TEST_F(StationTest, SignalIsASignedByte) {
    fake->answer(17, {encodeAttrs({NlAttr::nested(21, {NlAttr::u32(1, 5), NlAttr::u8(7, 0xC3)})})});
    int rssi = 0;
    EXPECT_EQ(0, nl80211_get_rssi(&rssi));
    // 0xC3 read as a signed byte is 195 - 256 = -61; attribute 7 inside station info 21 is taken
    // as an 8-bit value.
    EXPECT_EQ(-61, rssi);
}

TEST_F(StationTest, MissingOrMalformedInfoLeavesTheValue) {
    struct Case {
        const char* name;
        Bytes reply;
        const char* logged;
    };
    // rssi is prefilled with 5 so any write shows; a missing signal, a 2-byte signal or a station
    // info that is not nested all leave it, and only some of them log.
    const Case cases[] = {
            {"no station info", encodeAttrs({NlAttr::u32(3, 0)}), nullptr},
            {"no signal", encodeAttrs({NlAttr::nested(21, {NlAttr::u32(1, 5)})}),
             "Not able to read the station_info\n"},
            {"signal of two bytes", encodeAttrs({NlAttr::nested(21, {NlAttr::u16(7, 0xC3)})}),
             "failed to parse nested attributes!\n"},
            {"station info not nested", encodeAttrs({NlAttr::u8(21, 1)}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->answer(17, {c.reply});
        log.clear();
        int rssi = 5;
        EXPECT_EQ(0, nl80211_get_rssi(&rssi));
        EXPECT_EQ(5, rssi);
        if (c.logged) {
            EXPECT_EQ(std::vector<std::string>{c.logged}, logged());
        }
    }
}

TEST_F(StationTest, MessagesOfAnotherFamilyAreNotRead) {
    const Bytes signal = encodeAttrs({NlAttr::nested(21, {NlAttr::u8(7, 0xC3)})});
    // The same signal tagged with another family id is not read: rssi keeps 5 and nothing is
    // logged.
    fake->answer(17, {signal}, kFamily + 1);
    int rssi = 5;
    EXPECT_EQ(0, nl80211_get_rssi(&rssi));
    EXPECT_EQ(5, rssi);
    EXPECT_TRUE(logged().empty());
}

using RegulatoryTest = WlanTest;

// Rule fields are in kHz under 2 to 4 (start, end, bandwidth), with 0 under 1 and 2000 under 6.
NlAttr rule(uint32_t startKhz, uint32_t endKhz, uint32_t bwKhz) {
    return NlAttr::nested(0, {NlAttr::u32(1, 0), NlAttr::u32(2, startKhz), NlAttr::u32(3, endKhz),
                              NlAttr::u32(4, bwKhz), NlAttr::u32(6, 2000)});
}

TEST_F(RegulatoryTest, KeepsThirteenRulesInMegahertz) {
    std::vector<NlAttr> rules;
    for (uint32_t i = 0; i < 14; ++i)
        rules.push_back(rule(2402000 + i * 1000 + 999, 2482000 + i * 1000, 40000 + i));
    fake->answer(31, {encodeAttrs({NlAttr::string(33, "DE"), NlAttr::nested(34, rules)})});
    reg_rules_t out;
    // The 0xAA filler makes unwritten fields visible; only the first 13 of the 14 rules are
    // checked, as the record keeps 13.
    memset(&out, 0xAA, sizeof(out));
    EXPECT_EQ(0, nl80211_get_countrycode(&out));
    EXPECT_EQ(0, memcmp(out.alpha2, "DE\0\0", 4));
    for (uint32_t i = 0; i < 13; ++i) {
        EXPECT_EQ(2402 + i, out.start_freq[i]);
        EXPECT_EQ(2482 + i, out.end_freq[i]);
        EXPECT_EQ(40u, out.max_bw[i]);
    }
}

TEST_F(RegulatoryTest, CountryCodeIsCutToThreeCharacters) {
    fake->answer(31, {encodeAttrs({NlAttr::string(33, "ABCDEFG"), NlAttr::nested(34, {})})});
    reg_rules_t out;
    memset(&out, 0xAA, sizeof(out));
    EXPECT_EQ(0, nl80211_get_countrycode(&out));
    EXPECT_EQ(0, memcmp(out.alpha2, "ABC\0", 4));
    // With an empty rule list start_freq[0] is still written, as 0, over the 0xAA filler.
    EXPECT_EQ(0u, out.start_freq[0]);
}

TEST_F(RegulatoryTest, MissingPartsLeaveTheRecordUntouched) {
    struct Case {
        const char* name;
        Bytes reply;
        const char* logged;
    };
    const Case cases[] = {
            {"no alpha2", encodeAttrs({NlAttr::nested(34, {rule(1, 2, 3)})}), "No alpha2\n"},
            {"no rules", encodeAttrs({NlAttr::string(33, "DE")}), "No reg rules\n"},
            {"alpha2 not terminated", encodeAttrs({NlAttr::bytes(33, {'D', 'E'})}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->answer(31, {c.reply});
        log.clear();
        reg_rules_t out;
        memset(&out, 0xAA, sizeof(out));
        EXPECT_EQ(0, nl80211_get_countrycode(&out));
        // 0xAAAAAAAA proves the record was not touched; each case logs exactly one line, whose
        // text is checked only when one is given.
        EXPECT_EQ(0xAAAAAAAAu, out.start_freq[0]);
        ASSERT_EQ(1u, logged().size());
        if (c.logged) {
            EXPECT_EQ(c.logged, logged()[0]);
        }
    }
}

TEST_F(RegulatoryTest, ChannelListFromTheRules) {
    fake->answer(31, {encodeAttrs({NlAttr::string(33, "US"),
                                   NlAttr::nested(34, {rule(2402000, 2472000, 40000),
                                                       rule(5170000, 5250000, 10000),
                                                       rule(5170000, 5250000, 80000),
                                                       rule(5490000, 5600000, 160000),
                                                       rule(5000000, 5100000, 20000)})})});
    int out[64] = {};
    // 1..11, the 10 MHz rule skipped, 36..48, 100..120 (5590 looked up as 5600), 5010 unknown.
    EXPECT_EQ(7 + 11 + 4 + 6, channel_list_return(out, 7));
    const std::vector<int> expected = {1,  2,  3,  4,  5,   6,   7,   8,   9,   10, 11,
                                       36, 40, 44, 48, 100, 104, 108, 112, 116, 120};
    EXPECT_EQ(expected, std::vector<int>(out, out + expected.size()));
}

TEST_F(RegulatoryTest, ChannelListFailures) {
    int out[4] = {};
    // A zero count or a null array returns 0 before any request goes out.
    EXPECT_EQ(0, channel_list_return(out, 0));
    EXPECT_EQ(0, channel_list_return(nullptr, 1));
    EXPECT_TRUE(fake->requests().empty());
    fake->failConnect(-12);
    // A failed connect also returns 0, so only the log tells it apart from an empty result.
    EXPECT_EQ(0, channel_list_return(out, 1));
    EXPECT_TRUE(logs("Error in getting country in library\n"));
}

using DriverReadTest = WlanTest;

TEST_F(DriverReadTest, VersionsAreCutToNineteenCharacters) {
    fake->answer(137, {encodeAttrs({NlAttr::string(253, "R8.9.0.0.86-driver-version"),
                                    NlAttr::string(254, "Rev 8.9.0.0.86")})});
    char versions[40];
    memset(versions, 'x', sizeof(versions));
    EXPECT_EQ(0, nl80211_get_version(versions));
    // Each version is cut to 19 characters plus a NUL: the driver text at offset 0, the firmware
    // text at offset 20.
    EXPECT_STREQ("R8.9.0.0.86-driver-", versions);
    EXPECT_STREQ("Rev 8.9.0.0.86", versions + 20);
}

TEST_F(DriverReadTest, MissingVersionsCopyNothing) {
    struct Case {
        Bytes reply;
        const char* logged;
    };
    const Case cases[] = {
            {encodeAttrs({NlAttr::string(254, "fw")}), "No driver version detected\n"},
            {encodeAttrs({NlAttr::string(253, "drv")}), "No firmware version detected\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        fake->answer(137, {c.reply});
        log.clear();
        char versions[40] = {};
        EXPECT_EQ(0, nl80211_get_version(versions));
        // All 40 bytes stay zero: neither version is copied when one is missing.
        EXPECT_EQ(std::string(40, '\0'), std::string(versions, 40));
        EXPECT_EQ(std::vector<std::string>{c.logged}, logged());
    }
}

TEST_F(DriverReadTest, TransmitPowerIsTheLowByteSigned) {
    fake->answer(151, {encodeAttrs({NlAttr::u32(98, 0x123456F6)})});
    int power = 0;
    EXPECT_EQ(0, nl80211_get_tx_power(&power));
    // Only the low byte 0xF6 is used, read as signed: 246 - 256 = -10.
    EXPECT_EQ(-10, power);

    fake->answer(151, {encodeAttrs({NlAttr::u32(3, 0)})});
    log.clear();
    power = 4;
    EXPECT_EQ(0, nl80211_get_tx_power(&power));
    EXPECT_EQ(4, power);
    EXPECT_EQ(std::vector<std::string>{"Couldn't get the transmit power\n"}, logged());
}

TEST_F(DriverReadTest, OperatingChannelByTheCurrentRule) {
    // The expected channels fit the standard 802.11 frequency-to-channel rules, e.g. (4920 - 4000)
    // / 5 = 184 and (60480 - 56160) / 2160 = 2, while 100000 matches no band and gives 0; channel
    // starts at -1 so that 0 is a real write.
    const std::pair<uint32_t, int> cases[] = {{2484, 14}, {2412, 1},  {4920, 184},
                                              {5180, 36}, {60480, 2}, {100000, 0}};
    // Queued once for the whole loop; getmac reads the signal as well as the operating frequency.
    fake->answer(17, {encodeAttrs({NlAttr::nested(21, {NlAttr::u8(7, 0xC3)})})});
    for (const auto& [mhz, channel] : cases) {
        SCOPED_TRACE(mhz);
        fake->answer(138, {encodeAttrs({NlAttr::u32(255, mhz)})});
        rssi_channel_t out{0, -1};
        EXPECT_EQ(0, nl80211_getmac(&out));
        EXPECT_EQ(channel, out.channel);
    }
}

TEST_F(DriverReadTest, MissingOperatingFrequencyKeepsTheChannel) {
    fake->answer(17, {encodeAttrs({NlAttr::nested(21, {NlAttr::u8(7, 0xC3)})})});
    fake->answer(138, {encodeAttrs({NlAttr::u32(3, 0)})});
    rssi_channel_t out{0, 9};
    EXPECT_EQ(0, nl80211_getmac(&out));
    EXPECT_EQ(-61, out.rssi);
    // Channel and signal are read apart: a missing frequency keeps 9 while the signal is still
    // read as -61.
    EXPECT_EQ(9, out.channel);
    EXPECT_TRUE(logs("No station information attribute detected\n"));
}

TEST(ReplyBytes, HandlersTakeWholeMessagesOnly) {
    // A station reply with no connection open (family id 0): header, generic header, attributes.
    const Bytes attrs = encodeAttrs({NlAttr::nested(21, {NlAttr::u8(7, 0xC3)})});
    // A 16-byte netlink header (length, type and flags zero, sequence 1, port 0) then the 4-byte
    // generic header with command byte 19, so the length is 20 plus the attributes.
    Bytes message = concat({le32(static_cast<uint32_t>(20 + attrs.size())),
                            {0, 0, 0, 0},
                            le32(1),
                            le32(0),
                            {19, 0, 0, 0},
                            attrs});
    int rssi = 0;
    // NL_SKIP is the handler's own status, passed through unchanged.
    EXPECT_EQ(NL_SKIP,
              handleReplyBytes(wlan::nlCallback_station, message.data(), message.size(), &rssi));
    EXPECT_EQ(-61, rssi);

    rssi = 0;
    // 15 bytes cannot hold the 16-byte header.
    EXPECT_EQ(-NLE_MSG_TOOSHORT,
              handleReplyBytes(wlan::nlCallback_station, message.data(), 15, &rssi));
    message[0] += 4; // longer than the bytes
    EXPECT_EQ(-NLE_MSG_TOOSHORT,
              handleReplyBytes(wlan::nlCallback_station, message.data(), message.size(), &rssi));
    // rssi stays 0: neither short input reached the handler.
    EXPECT_EQ(0, rssi);
}

} // namespace
} // namespace wlantest
