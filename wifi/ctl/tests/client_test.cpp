// The client's connection and standard requests against the fake nl80211 family: request
// bytes, reply handlers, failures.
#include <string.h>

#include <thread>

#include "nl80211_client.h"
#include "request.h"
#include "wlan_fixture.h"

namespace wlantest {
namespace {

using cvtest::encodeAttrs;
using cvtest::FakeNl80211;
using cvtest::NlAttr;

// These are the flags the fake records for the wiphy dump request; the other standard requests are
// sent with kSingle.
constexpr uint16_t kDump = 0x305;   // NLM_F_REQUEST | NLM_F_ACK | NLM_F_DUMP
constexpr uint16_t kSingle = 0x005; // NLM_F_REQUEST | NLM_F_ACK

using ConnectionTest = WlanTest;

// Open answers 1 and fills sk, msg and the family id; close clears all three, is a no-op when
// called again, and nothing is logged.
TEST_F(ConnectionTest, OpensWithTheResolvedFamily) {
    EXPECT_EQ(1, init_nl80211cmd());
    EXPECT_NE(nullptr, sk);
    EXPECT_NE(nullptr, msg);
    EXPECT_EQ(kFamily, wlan::familyId());
    deinit_nl80211cmd();
    EXPECT_EQ(nullptr, sk);
    EXPECT_EQ(nullptr, msg);
    EXPECT_EQ(0, wlan::familyId());
    deinit_nl80211cmd(); // closed: nothing to do
    EXPECT_TRUE(logged().empty());
}

// Each failure during open must leave no half-open state behind: sk, msg, data and the family id
// are all reset, and exactly one line is logged.
TEST_F(ConnectionTest, FailuresCloseTheConnection) {
    struct Case {
        const char* name;
        void (*setUp)(FakeNl80211& fake);
        int status;
        const char* text;
    };
    const Case cases[] = {
            {"connect", [](FakeNl80211& f) { f.failConnect(-12); }, 4,
             "net link is not connected\n"},
            {"unknown family", [](FakeNl80211& f) { f.unknownFamily(); }, 8,
             "Not able to find the driver ID\n"},
            {"id 0", nullptr, 8, "Not able to find the driver ID\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "id 0" case has no setUp and installs a fake whose family resolves to 0, which open
        // treats like an unknown family and answers 8.
        auto fake = FakeNl80211::install(c.setUp ? kFamily : 0);
        if (c.setUp) c.setUp(*fake);
        // Clears what installing the fake logged, so only open's own line is compared.
        log.clear();
        EXPECT_EQ(c.status, init_nl80211cmd());
        EXPECT_EQ(std::vector<std::string>{c.text}, logged());
        EXPECT_EQ(nullptr, sk);
        EXPECT_EQ(nullptr, msg);
        EXPECT_EQ(nullptr, data);
        EXPECT_EQ(0, wlan::familyId());
    }
}

TEST_F(ConnectionTest, RequestsFailWhenTheConnectionDoesNotOpen) {
    // With connect failing, every standard request stops at kOpen, and readRequest answers -4001.
    fake->failConnect(-12);
    channel_list_t list{};
    int value = 0;
    char versions[40] = {};
    EXPECT_EQ(-4001, nl80211_get_channels(&list));
    EXPECT_EQ(-4001, nl80211_get_rssi(&value));
    EXPECT_EQ(-4001, nl80211_get_version(versions));
    EXPECT_EQ(-4001, nl80211_get_tx_power(&value));
    EXPECT_TRUE(logs("Failed to initialize netlink socket\n"));
    // nl80211_get returns quietly when open fails, so not even the family-resolution datagram is
    // sent.
    nl80211_get(); // does nothing
    EXPECT_TRUE(fake->datagrams().empty());
}

using RequestTest = WlanTest;

TEST_F(RequestTest, StandardAndReadRequestsByteForByte) {
    struct Case {
        const char* name;
        int (*call)();
        uint8_t command;
        uint16_t flags;
    };
    const Case cases[] = {
            {"wiphy dump",
             [] {
                 channel_list_t l{};
                 return nl80211_get_channels(&l);
             },
             1, kDump},
            {"station",
             [] {
                 int r = 0;
                 return nl80211_get_rssi(&r);
             },
             17, kSingle},
            {"regulatory",
             [] {
                 reg_rules_t r{};
                 return nl80211_get_countrycode(&r);
             },
             31, kSingle},
            {"version",
             [] {
                 char b[40] = {};
                 return nl80211_get_version(b);
             },
             137, kSingle},
            {"tx power",
             [] {
                 int p = 0;
                 return nl80211_get_tx_power(&p);
             },
             151, kSingle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake per case lets onlyRequest see just this case's request; an empty answer
        // still lets each call answer 0.
        fake = FakeNl80211::install(kFamily);
        fake->answer(c.command, {});
        EXPECT_EQ(0, c.call());
        const FakeNl80211::Request request = onlyRequest();
        EXPECT_EQ(kFamily, request.type);
        // Only the wiphy dump carries the dump flag.
        EXPECT_EQ(c.flags, request.flags);
        EXPECT_EQ(requestHead(c.command), request.payload);
    }
}

TEST_F(RequestTest, GetmacAsksStationThenOperatingFrequency) {
    // The station answer carries 0xC3, which read as a signed byte is -61; the frequency answer of
    // 5180 MHz becomes channel 36.
    fake->answer(17, {encodeAttrs({NlAttr::nested(21, {NlAttr::u8(7, 0xC3)})})});
    fake->answer(138, {encodeAttrs({NlAttr::u32(255, 5180)})});
    rssi_channel_t out{};
    EXPECT_EQ(0, nl80211_getmac(&out));
    EXPECT_EQ(-61, out.rssi);
    EXPECT_EQ(36, out.channel);
    const auto requests = fake->requests();
    // There are two requests, in order: the frequency request is made only after the station
    // request.
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(requestHead(17), requests[0].payload);
    EXPECT_EQ(requestHead(138), requests[1].payload);
}

TEST_F(RequestTest, GetmacReportsTheFrequencyRequestsFailure) {
    fake->answer(17, {encodeAttrs({NlAttr::nested(21, {NlAttr::u8(7, 0xC3)})})});
    fake->failConnect(-12);
    rssi_channel_t out{};
    // getmac answers the open failure of the frequency request, even though the station request
    // had an answer queued.
    EXPECT_EQ(-4001, nl80211_getmac(&out));
}

TEST_F(RequestTest, ErrorAnswersLeaveBuffersUntouched) {
    fake->fail(17, 19 /* ENODEV */);
    fake->fail(137, 95 /* EOPNOTSUPP */);
    int rssi = 77;
    char versions[40];
    memset(versions, 'x', sizeof(versions));
    // An error answer still gives 0, because with a handler the reply loop's result is not
    // examined; the handlers write nothing, so the buffers keep 77 and the x fill.
    EXPECT_EQ(0, nl80211_get_rssi(&rssi));
    EXPECT_EQ(0, nl80211_get_version(versions));
    EXPECT_EQ(77, rssi);
    EXPECT_EQ(std::string(40, 'x'), std::string(versions, 40));
}

TEST_F(RequestTest, GetReadsOnlyWhatIsPending) {
    nl80211_get();
    EXPECT_TRUE(fake->requests().empty());
    // The only datagram is the family lookup done at open; nl80211_get itself sends no request.
    EXPECT_EQ(1u, fake->datagrams().size()); // the family resolution only
    // Its one receive finds nothing: in blocking mode it would wait for ever.
    EXPECT_EQ(0, fake->blockingReceives());
}

TEST_F(RequestTest, TwoThreadsRequestingAtOnceTakeTurns) {
    fake->answer(17, {encodeAttrs({NlAttr::nested(21, {NlAttr::u8(7, 0xC3)})})});
    fake->answer(137, {encodeAttrs({NlAttr::string(253, "drv"), NlAttr::string(254, "fw")})});
    // The first request waits in the driver until the second arrives, or a second has passed:
    // two requests that are not serialised always meet there.
    fake->holdNextRequest(std::chrono::seconds(1));
    int rssi = 0;
    int rssiResult = -1;
    char versions[40] = {};
    int versionResult = -1;
    std::thread rssiThread([&] { rssiResult = nl80211_get_rssi(&rssi); });
    std::thread versionThread([&] { versionResult = nl80211_get_version(versions); });
    rssiThread.join();
    versionThread.join();
    // overlapped would be true if the fake saw the second request while the first was held; the
    // lock in runRequest makes the two take turns.
    EXPECT_FALSE(fake->overlapped());
    EXPECT_EQ(0, rssiResult);
    EXPECT_EQ(-61, rssi);
    EXPECT_EQ(0, versionResult);
    // The version buffer holds two 20-byte fields, so the firmware text starts at offset 20.
    EXPECT_STREQ("fw", versions + 20);
    EXPECT_EQ(2u, fake->requests().size());
    // Both requests closed their connections, so none is left open.
    EXPECT_EQ(nullptr, sk);
}

} // namespace
} // namespace wlantest
