// Parameter records (checks, wire images) and the driver commands that send records and values.
#include <stdint.h>
#include <string.h>

#include <functional>

#include "driver_params.h"
#include "nl80211_client.h"
#include "wlan_fixture.h"

namespace wlantest {
namespace {

// A nested-free attribute header: length (with the header) and type.
Bytes attrHeader(uint16_t length, uint16_t type) {
    // Both fields are little-endian, low byte first: attrHeader(48, 247) yields {48, 0, 247, 0},
    // and the length counts the 4 header bytes, so a 44-byte payload gives 48.
    return {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8)};
}

// A roaming record that passes every check, so each case below changes one field and sees only
// that field's report; its flags 0x3DF leave out 0x20, which is why a passing record still reports
// that no channel list was selected, and the channel tests add 0x20 to reach 0x3FF.
roaming_params_t goodRoaming() {
    roaming_params_t r{};
    r.flags = 0x3DF;
    r.rssi_level = -70;
    r.data_rate = 2;
    r.tx_retry = 12;
    r.stickiness = 10;
    r.scan_interval = 10;
    r.rssi_difference = 10;
    r.time_to_defer = 3;
    r.ccx_enable = 1;
    return r;
}

class ParamsTest : public WlanTest {
  protected:
    // The statuses of the check written to the log (level-1 texts only).
    void expectCheck(const char* name, int attr, void* record, int result, const char* lastText,
                     const char* stepText = nullptr) {
        SCOPED_TRACE(name);
        // Cleared first so the texts compared belong to this call alone.
        log.clear();
        EXPECT_EQ(result, parameter_validation(attr, record));
        const auto texts = logged();
        // A null lastText demands silence: a record that passes but still logs anything fails the
        // case.
        if (lastText == nullptr) {
            EXPECT_TRUE(texts.empty()) << texts.front();
        } else {
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(lastText, texts.back());
        }
        // Searched anywhere in the log, for checks that report a step before their final text, as
        // with stickiness 12.
        if (stepText != nullptr) {
            EXPECT_TRUE(logs(stepText));
        }
    }
};

TEST_F(ParamsTest, LoggingRecordChecks) {
    struct Case {
        const char* name;
        std::function<void(logging_params_t&)> set;
        int result;
        const char* lastText;
    };
    // Every case starts from a zeroed record and sets the module bitmap plus the fields under
    // test; 0x3FFF passes while 0x4000, one above it, is rejected with -4000.
    const Case cases[] = {
            {"every module, zeros", [](auto& r) { r.module_bitmap = 0x3FFF; }, 0, nullptr},
            {"module bitmap too big", [](auto& r) { r.module_bitmap = 0x4000; }, -4000,
             "Invalid module value for logging selected\n"},
            {"mac80211 zones at the limit",
             [](auto& r) {
                 r.module_bitmap = 0x22;
                 // 0x1FF passes and 0x200 in the next case fails, fixing the edge of the accepted
                 // zone mask; the cfg80211 pair 0xFFFFF and 0x100000 does the same.
                 r.mac80211_zones = 0x1FF;
             },
             0, "supplicant logs writing to file disabled\n"},
            {"mac80211 zones too big",
             [](auto& r) {
                 r.module_bitmap = 0x2;
                 r.mac80211_zones = 0x200;
             },
             -4000, "Invalid zone for MAC80211 module selected\n"},
            {"cfg80211 zones at the limit",
             [](auto& r) {
                 r.module_bitmap = 0x1;
                 r.cfg80211_zones = 0xFFFFF;
             },
             0, "supplicant logs writing to file disabled\n"},
            {"cfg80211 zones too big",
             [](auto& r) {
                 r.module_bitmap = 0x1;
                 r.cfg80211_zones = 0x100000;
             },
             -4000, "Invalid zone for CFG80211 module selected\n"},
            {"wl18xx priority too big",
             [](auto& r) {
                 r.module_bitmap = 0x4;
                 r.wl18xx_priority = 4;
             },
             -4000, "Invalid priority for WL18XX module selected\n"},
            {"wl18xx zones too big",
             [](auto& r) {
                 r.module_bitmap = 0x4;
                 r.wl18xx_zones = 0x40000;
             },
             -4000, "Invalid zone for WL18XX module selected\n"},
            {"ccx zones too big",
             [](auto& r) {
                 r.module_bitmap = 0x40;
                 r.ccx_zones = 4;
             },
             -4000, "Invalid zone for CCX module selected\n"},
            {"ccx priority too big",
             [](auto& r) {
                 r.module_bitmap = 0x40;
                 r.ccx_priority = 4;
             },
             -4000, "Invalid priority for CCX module selected\n"},
            {"logger type",
             [](auto& r) {
                 r.module_bitmap = 0x20;
                 r.fw_logger_type = 2;
             },
             -4000, "Invalid firmware logger type selected for setting the SDIO\n"},
            {"logger state",
             [](auto& r) {
                 r.module_bitmap = 0x20;
                 r.fw_logger_state = 2;
             },
             -4000, "Invalid firmware logger state selected for setting the STOP 0 or START 1\n"},
            {"firmware zones",
             [](auto& r) {
                 r.module_bitmap = 0x20;
                 r.fw_zones = 0x1000000;
             },
             -4000, "Invalid zone for FIRMWARE selected\n"},
            {"supplicant zones reported only",
             [](auto& r) {
                 // An invalid supplicant zone is only reported: the text is logged yet the result
                 // stays 0.
                 r.module_bitmap = 0x10;
                 r.supplicant_zones = 192;
             },
             0, "Invalid zone value selected for supplicant logging\n"},
            {"limits of unselected modules do not apply",
             [](auto& r) {
                 // With a zero bitmap no module is selected, so these out-of-range fields are
                 // never looked at.
                 r.mac80211_zones = 0x200;
                 r.ccx_priority = 9;
             },
             0, "supplicant logs writing to file disabled\n"},
    };
    for (const Case& c : cases) {
        logging_params_t record{};
        c.set(record);
        // A fresh zeroed record per case keeps fields of earlier cases out.
        expectCheck(c.name, 247, &record, c.result, c.lastText);
    }
}

TEST_F(ParamsTest, RoamingRecordChecks) {
    struct Case {
        const char* name;
        std::function<void(roaming_params_t&)> set;
        int result;
        const char* lastText;
        const char* stepText = nullptr;
    };
    // The last text of a passing roaming record whose flags leave out 0x20.
    const char* const kNoChannels = "List of channel parameter for roaming not selected\n";
    // Sign errors give -4001 with an Error text, range and step errors give -4000: stickiness
    // passes at 0 and 25 but not at 30 or 12, and rssi_level passes from -95 to -55 in steps of 5,
    // so -57 fails on the step while -54 and -100 fail on range, and INT32_MAX and INT32_MIN must
    // be rejected too.
    const Case cases[] = {
            {"every parameter valid", [](auto&) {}, 0, kNoChannels},
            {"flags beyond 0x3FF", [](auto& r) { r.flags = 0x400; }, -4000,
             "Invalid roaming bitmap for supplicant\n"},
            {"no flags", [](auto& r) { r.flags = 0; }, -4000,
             "Invalid roaming bitmap for supplicant\n"},
            {"negative stickiness", [](auto& r) { r.stickiness = -5; }, -4001,
             "Error :AP stickiness can't be negative\n"},
            {"stickiness 30", [](auto& r) { r.stickiness = 30; }, -4000,
             "Invalid value set for stickiness to AP parameter\n"},
            {"stickiness 12", [](auto& r) { r.stickiness = 12; }, -4000,
             "Invalid value set for stickiness to AP parameter\n",
             "The AP stickiness value is not in steps of 5 sec\n"},
            {"stickiness 0", [](auto& r) { r.stickiness = 0; }, 0, kNoChannels},
            {"stickiness 25", [](auto& r) { r.stickiness = 25; }, 0, kNoChannels},
            {"scan interval 20", [](auto& r) { r.scan_interval = 20; }, -4000,
             "Invalid value set for scan interval parameter\n"},
            {"scan interval -1", [](auto& r) { r.scan_interval = -1; }, -4001,
             "Error :scan interval can't be negative\n"},
            {"rssi -55", [](auto& r) { r.rssi_level = -55; }, 0, kNoChannels},
            {"rssi -95", [](auto& r) { r.rssi_level = -95; }, 0, kNoChannels},
            {"rssi -54", [](auto& r) { r.rssi_level = -54; }, -4000,
             "Invalid RSSI level selected for supplicant\n"},
            {"rssi -100", [](auto& r) { r.rssi_level = -100; }, -4000,
             "Invalid RSSI level selected for supplicant\n"},
            {"rssi INT32_MAX", [](auto& r) { r.rssi_level = INT32_MAX; }, -4000,
             "Invalid RSSI level selected for supplicant\n"},
            {"rssi INT32_MIN", [](auto& r) { r.rssi_level = INT32_MIN; }, -4000,
             "Invalid RSSI level selected for supplicant\n"},
            {"rssi -57", [](auto& r) { r.rssi_level = -57; }, -4000,
             "Invalid value set for RSSI threshold\n",
             "The RSSI level entered is not the steps of 5\n"},
            {"rssi difference 0", [](auto& r) { r.rssi_difference = 0; }, -4000,
             "Invalid RSSI difference selected for supplicant\n"},
            {"rssi difference 4", [](auto& r) { r.rssi_difference = 4; }, -4000,
             "Invalid RSSI difference selected for supplicant\n"},
            {"rssi difference 26", [](auto& r) { r.rssi_difference = 26; }, -4000,
             "Invalid RSSI difference selected for supplicant\n"},
            {"rssi difference 7", [](auto& r) { r.rssi_difference = 7; }, -4000,
             "Invalid RSSI difference selected for supplicant\n",
             "The RSSI difference entered is not the steps of 5 \n"},
            {"tx retry 9", [](auto& r) { r.tx_retry = 9; }, -4000,
             "Invalid value set for TX retry parameter\n"},
            {"tx retry 16", [](auto& r) { r.tx_retry = 16; }, -4000,
             "Invalid value set for TX retry parameter\n"},
            {"data rate 5", [](auto& r) { r.data_rate = 5; }, -4000,
             "Invalid value set for data rate  parameter \n"},
            {"only checked flags",
             [](auto& r) {
                 // Only flag 0x1 is set, so the out-of-range tx_retry goes unchecked and the last
                 // text reports the unselected TKIP setting.
                 r.flags = 0x1;
                 r.tx_retry = 99;
             },
             0, "TKIP enabledisable value not selected \n"},
    };
    for (const Case& c : cases) {
        // Each case edits a copy of the good record, so exactly one field differs from a passing
        // one.
        roaming_params_t record = goodRoaming();
        c.set(record);
        expectCheck(c.name, 248, &record, c.result, c.lastText, c.stepText);
    }
}

TEST_F(ParamsTest, ChannelTextIsParsedIntoTheRecord) {
    char text[] = "1, 6,11";
    roaming_params_t record = goodRoaming();
    // 0x20 turns on parsing of channel_string; the space after the first comma is accepted and the
    // three channels land in order.
    record.flags |= 0x20;
    record.channel_string = text;
    EXPECT_EQ(0, parameter_validation(248, &record));
    EXPECT_EQ(3, record.channel_count);
    EXPECT_EQ(1, record.channels[0]);
    EXPECT_EQ(6, record.channels[1]);
    EXPECT_EQ(11, record.channels[2]);
}

TEST_F(ParamsTest, UnknownChannelFailsButLaterChecksRun) {
    char text[] = "1,42,6";
    roaming_params_t record = goodRoaming();
    record.flags |= 0x20;
    record.channel_string = text;
    EXPECT_EQ(-4000, parameter_validation(248, &record));
    const std::vector<std::string> texts = logged();
    ASSERT_EQ(2u, texts.size()); // and no "not selected" report: every later check ran
    EXPECT_EQ("Element not found in the channel list \n", texts[0]);
    EXPECT_EQ("Invalid value set for list of channel parameter\n", texts[1]);

    char second[] = "1,42";
    // The same record is checked again with new text; each call parses whatever channel_string
    // points to then.
    record.channel_string = second;
    record.tx_retry = 9; // a later failure wins
    // Cleared so back() is the last text of this second call only.
    log.clear();
    EXPECT_EQ(-4000, parameter_validation(248, &record));
    EXPECT_EQ("Invalid value set for TX retry parameter\n", logged().back());
}

TEST_F(ParamsTest, ChannelTextEdges) {
    // 100 pieces "1," then "999,": the unknown 999 is the 101st piece, so a result of 0 shows
    // pieces beyond 100 are never read.
    std::string many;
    for (int i = 0; i < 101; ++i)
        many += i == 100 ? "999," : "1,";
    struct Case {
        const char* name;
        std::string text;
        int result;
        int count;
    };
    // count is channel_count afterwards: the too-large number still counts as a second piece,
    // "abc" counts as one, and empty pieces count for nothing, so ",,6,," gives 1.
    const Case cases[] = {
            {"101 pieces: the first 100 count", many, 0, 100},
            {"number out of range", "1,99999999999", -4000, 2},
            {"no number", "abc", -4000, 1},
            {"empty pieces skipped", ",,6,,", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own writable, NUL-terminated copy of the text.
        std::vector<char> text(c.text.begin(), c.text.end());
        text.push_back('\0');
        roaming_params_t record = goodRoaming();
        record.flags |= 0x20;
        record.channel_string = text.data();
        EXPECT_EQ(c.result, parameter_validation(248, &record));
        EXPECT_EQ(c.count, record.channel_count);
    }
    roaming_params_t record = goodRoaming();
    record.flags |= 0x20;
    // A stale count of 5 with no text is reset to 0, so the count is rewritten rather than kept.
    record.channel_count = 5;
    EXPECT_EQ(0, parameter_validation(248, &record)); // no text: an empty list
    EXPECT_EQ(0, record.channel_count);
}

TEST_F(ParamsTest, OtherAttributesAreNotChecked) {
    uint8_t any[4] = {};
    // Other attribute numbers, here 200, pass with 0 whatever the bytes.
    EXPECT_EQ(0, parameter_validation(200, any));
}

// The logging record of the natives' "logging not selected" case, as the driver gets it.
const Bytes kLoggingImage = concat({le32(0x20),
                                    le32(0),
                                    le32(0),
                                    le32(0),
                                    le32(0),
                                    le32(0),
                                    {0, 0, 0, 0},
                                    le32(1),
                                    le32(0),
                                    le32(0),
                                    {0, 0, 0, 0}});

using SetTest = WlanTest;

TEST_F(SetTest, LoggingRecordIsSentAsIs) {
    fake->answer(134, {});
    logging_params_t record{};
    record.module_bitmap = 0x20;
    record.fw_logger_type = 1;
    EXPECT_EQ(0, nl80211_set(134, 247, &record, sizeof(record)));
    // 48 is the 4-byte header plus the 44-byte image of eleven 4-byte words, so the record goes
    // out whole and unchanged.
    EXPECT_EQ(concat({requestHead(134), attrHeader(48, 247), kLoggingImage}),
              onlyRequest().payload);
}

TEST_F(SetTest, LoggingFailures) {
    logging_params_t bad{};
    bad.module_bitmap = 0x4000;
    // The check's -4000 becomes -4001 here, and validation stops the call before any request is
    // built.
    EXPECT_EQ(-4001, nl80211_set(134, 247, &bad, sizeof(bad)));
    EXPECT_TRUE(logs("Error in validation of logger parameter\n"));
    EXPECT_TRUE(fake->requests().empty());

    // A driver refusal also gives -4001, but only after exactly one request went out.
    fake->fail(134, 22 /* EINVAL */);
    logging_params_t good{};
    log.clear();
    EXPECT_EQ(-4001, nl80211_set(134, 247, &good, sizeof(good)));
    EXPECT_TRUE(logs("Error in sending the data to the driver for logging parameters\n"));
    EXPECT_EQ(1u, fake->requests().size());
}

TEST_F(SetTest, RoamingRecordGoesOutAsThe444ByteImage) {
    fake->answer(134, {});
    char text[] = "1,6,11";
    roaming_params_t record = goodRoaming();
    record.flags = 0x3FF;
    record.channel_string = text;
    // 444 is the length of the image below: ten 4-byte words, one 4-byte slot and 100 four-byte
    // channel slots.
    EXPECT_EQ(0, nl80211_set(134, 248, &record, 444));

    Bytes channels = concat({le32(1), le32(6), le32(11)});
    channels.resize(400, 0);
    // Word order: flags, rssi_level as its two's-complement word, data_rate, tx_retry, stickiness
    // and scan_interval (both 10 here), time_to_defer, rssi_difference, channel_count 3 from
    // "1,6,11", the low 32 bits of the channel_string pointer, then ccx_enable's 1 in the first
    // byte of a 4-byte slot.
    const Bytes image = concat({le32(0x3FF),
                                le32(static_cast<uint32_t>(-70)),
                                le32(2),
                                le32(12),
                                le32(10),
                                le32(10),
                                le32(3),
                                le32(10),
                                le32(3),
                                le32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text))),
                                {1, 0, 0, 0},
                                channels});
    ASSERT_EQ(444u, image.size());
    // 448 is the 4-byte attribute header plus the 444-byte image.
    EXPECT_EQ(concat({requestHead(134), attrHeader(448, 248), image}), onlyRequest().payload);
}

TEST_F(SetTest, RoamingRecordsThatAreNotSent) {
    struct Case {
        const char* name;
        uint32_t flags;
        int stickiness;
        int result;
    };
    // Result 0 does not mean sent: flag sets such as 0x80 or 0x300 pass with nothing sent, a lone
    // 0x400 also returns 0 while 0x401 fails with -4001, and the check after the loop covers every
    // case.
    const Case cases[] = {
            {"time to defer only", 0x80, 10, 0},        {"ccx and tkip only", 0x300, 10, 0},
            {"bad stickiness", 0x3DF, 7, -4001},        {"flags beyond 0x3FF", 0x401, 10, -4001},
            {"only a flag beyond 0x3FF", 0x400, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        roaming_params_t record = goodRoaming();
        record.flags = c.flags;
        record.stickiness = c.stickiness;
        EXPECT_EQ(c.result, nl80211_set(134, 248, &record, 444));
    }
    EXPECT_TRUE(fake->requests().empty());
}

TEST_F(SetTest, RoamingRecordWithOnlyTheRssiDifferenceIsSent) {
    fake->answer(134, {});
    roaming_params_t record{};
    record.flags = 0x40;
    record.rssi_difference = 15;
    EXPECT_EQ(0, nl80211_set(134, 248, &record, 444));
    // record{} zeroes everything else, channel_string included, so only the flags word and offset
    // 28, the eighth word that carries rssi_difference, are non-zero.
    Bytes image(444, 0);
    image[0] = 0x40;
    image[28] = 15;
    EXPECT_EQ(concat({requestHead(134), attrHeader(448, 248), image}), onlyRequest().payload);
}

TEST_F(SetTest, FailedRoamingSendFails) {
    fake->fail(134, 22 /* EINVAL */);
    roaming_params_t record = goodRoaming();
    // A good record whose send is refused returns -4001 after exactly one request.
    EXPECT_EQ(-4001, nl80211_set(134, 248, &record, 444));
    EXPECT_EQ(1u, fake->requests().size());
}

TEST_F(SetTest, OtherAttributesAreNotSent) {
    uint8_t any[4] = {};
    // parameter_validation lets 200 through with 0, but nl80211_set rejects it with -4000 and no
    // datagram reaches the fake at all.
    EXPECT_EQ(-4000, nl80211_set(134, 200, any, sizeof(any)));
    EXPECT_TRUE(fake->datagrams().empty());
}

using DriverSendTest = WlanTest;

TEST_F(DriverSendTest, RecordCopyResults) {
    const uint8_t record[5] = {1, 2, 3, 4, 5};
    fake->answer(140, {});
    EXPECT_EQ(0, nl80211_send_driver(140, 250, record, sizeof(record)));
    // Length 9 counts the 5 payload bytes, but the payload is padded with three zeros to the
    // 4-byte alignment that netlink attributes keep.
    EXPECT_EQ(concat({requestHead(140), attrHeader(9, 250), {1, 2, 3, 4, 5, 0, 0, 0}}),
              onlyRequest().payload);

    fake->fail(140, 22 /* EINVAL */);
    log.clear();
    // A driver refusal returns the negative error code itself, not -4001, with one log line whose
    // prefix is checked.
    EXPECT_GT(0, nl80211_send_driver(140, 250, record, sizeof(record)));
    ASSERT_EQ(1u, logged().size());
    EXPECT_EQ(0u, logged()[0].rfind("NEGATIVE : returns negative error code is -", 0));

    fake->failConnect(-12);
    // Only a failed connection maps to -4001.
    EXPECT_EQ(-4001, nl80211_send_driver(140, 250, record, sizeof(record)));
}

TEST_F(DriverSendTest, AttributeThatCannotBeAddedSendsNothing) {
    // 70000 bytes exceed the 16-bit attribute length field (at most 65535 with the header), so
    // adding the attribute fails: -4000 and no request.
    std::vector<uint8_t> huge(70000, 0x5A);
    EXPECT_EQ(-4000, nl80211_send_driver(140, 250, huge.data(), static_cast<int>(huge.size())));
    EXPECT_TRUE(fake->requests().empty());
}

TEST_F(DriverSendTest, AdmissionControlRequest) {
    fake->answer(147, {});
    NL80211_CAC_params_driver record;
    Bytes recordBytes(78);
    // Byte values 1 to 78 make any shift or cut of the copied record visible in the payload.
    for (size_t i = 0; i < recordBytes.size(); ++i)
        recordBytes[i] = static_cast<uint8_t>(i + 1);
    memcpy(&record, recordBytes.data(), sizeof(record));
    const int attrs[4] = {10, 11, 12, 13};

    for (int type : {7, 8}) {
        SCOPED_TRACE(type);
        // A fresh fake per pass so onlyRequest sees this pass's request alone.
        fake = cvtest::FakeNl80211::install(kFamily);
        fake->answer(147, {});
        nl80211_fill_ccx_structure(147, attrs, &record, type);
        Bytes paddedRecord = recordBytes;
        paddedRecord.resize(80, 0);
        // attrs[0] carries type - 6 (1 for type 7, 2 for type 8), attrs[1] the 78-byte record
        // padded to 80 (length 82 with its header), attrs[2] the record length 78 and attrs[3] the
        // value 1.
        EXPECT_EQ(concat({requestHead(147), attrHeader(8, 10), le32(type - 6), attrHeader(82, 11),
                          paddedRecord, attrHeader(8, 12), le32(78), attrHeader(8, 13), le32(1)}),
                  onlyRequest().payload);
    }
    EXPECT_TRUE(logged().empty());

    fake = cvtest::FakeNl80211::install(kFamily);
    // Type 9 sends nothing and logs the invalid-type text; command 146 with type 7 sends nothing
    // too but logs nothing, leaving one text in total.
    nl80211_fill_ccx_structure(147, attrs, &record, 9);
    nl80211_fill_ccx_structure(146, attrs, &record, 7);
    EXPECT_TRUE(fake->datagrams().empty());
    EXPECT_EQ(std::vector<std::string>{"Invalid type. Can't fill the structure \n"}, logged());

    fake->fail(147, 22 /* EINVAL */);
    // A refusal through nl80211_send_CCX comes back as a negative code.
    EXPECT_GT(0, nl80211_send_CCX(147, attrs, 1, &record));
}

TEST_F(DriverSendTest, TransmitPowerAndTkipValues) {
    fake->answer(160, {});
    fake->answer(161, {});
    const int powerAttrs[2] = {20, 21};
    const int seven = 7;
    // -3 goes out as its two's-complement word 0xFFFFFFFD, then the value seven points to.
    EXPECT_EQ(0, nl80211_set_tx_power(160, powerAttrs, -3, &seven));
    const int tkipAttrs[1] = {22};
    EXPECT_EQ(0, nl80211_tkip_control(161, tkipAttrs, 1));
    const auto requests = fake->requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(concat({requestHead(160), attrHeader(8, 20), le32(0xFFFFFFFD), attrHeader(8, 21),
                      le32(7)}),
              requests[0].payload);
    EXPECT_EQ(concat({requestHead(161), attrHeader(8, 22), le32(1)}), requests[1].payload);

    fake->fail(160, 22 /* EINVAL */);
    fake->fail(161, 22 /* EINVAL */);
    EXPECT_GT(0, nl80211_set_tx_power(160, powerAttrs, -3, &seven));
    EXPECT_GT(0, nl80211_tkip_control(161, tkipAttrs, 1));
    fake->failConnect(-12);
    // As with nl80211_send_driver, a failed connection gives -4001.
    EXPECT_EQ(-4001, nl80211_tkip_control(161, tkipAttrs, 1));
}

} // namespace
} // namespace wlantest
