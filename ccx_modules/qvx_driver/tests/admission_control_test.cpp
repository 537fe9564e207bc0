// Admission control: ADDTS and DELTS reports become WMM action frame bodies;
// ADDTS responses and (re)association responses off the air.
#include "module_fixture.h"

namespace wlanccx {
namespace {

// An NL80211_CAC_params_driver report: dialog token, peer address, a WMM
// TSPEC element (bytes 7..69) and a TSRS element (70..77), then |extra|
// bytes (0xEE) that a longer report carries.
Bytes cacReport(uint8_t token, size_t extra = 0) {
    // Byte 0 is the dialog token and bytes 1..6 the peer address, so the TSPEC element begins at
    // byte 7.
    Bytes r = {token, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    // The TSPEC element's length byte 0x3D (61) plus its two header bytes makes 63, so it ends at
    // byte 69; the loop below fills the rest of it.
    r.insert(r.end(), {0xDD, 0x3D, 0x00, 0x50, 0xF2, 0x02, 0x02, 0x01, 0xE0, 0x34, 0x00});
    // Filler byte i holds 0x80 + i (byte 18 holds 0x92), so a slice taken from the wrong offset
    // cannot match by chance.
    for (size_t i = r.size(); i < 70; ++i)
        r.push_back(static_cast<uint8_t>(0x80 + i));
    // The TSRS element is 2 header bytes plus 6, ending at byte 77, so a report without extra
    // bytes is 78 bytes long.
    r.insert(r.end(), {0xDD, 0x06, 0x00, 0x40, 0x96, 0x08, 0x06, 0x6C});
    r.insert(r.end(), extra, 0xEE);
    return r;
}

using WlanccxCacReport = ConnectedModule;

TEST_F(WlanccxCacReport, AddtsReportIsSentAsAnAddtsRequestThenRaised) {
    const Bytes report = cacReport(0x5A);
    ASSERT_EQ(report.size(), 78u);
    EXPECT_EQ(notify(report, REPORT_ADDTS, QVX_STA_ASSOCIATED), QVX_SUCCESS);

    // The body is category 0x11, action 0x00, the report's token, a zero status, then TSPEC and
    // TSRS from byte 7 to the report's end: 4 + 71 = 75 bytes.
    const Bytes body = concat({{0x11, 0x00, 0x5A, 0x00}, slice(report, 7, 71)});
    ASSERT_EQ(body.size(), 75u);
    auto sent = mac.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, QVX_CCX_TX_TYPE_CAC);
    EXPECT_EQ(sent[0].bytes, body);
    auto events = mac.events();
    ASSERT_EQ(events.size(), 1u);
    // Code 4 is raised for ADDTS and 3 for DELTS; the event carries the report as received, not
    // the body sent.
    EXPECT_EQ(events[0].code, 4u);
    EXPECT_EQ(events[0].bytes, report);
    // The stored TSPEC equals the body's first 65 bytes, so it starts with the four action-header
    // bytes rather than at the element id.
    const uint8_t* tspec = mngr->ccx_iface->current_state.tspec;
    EXPECT_EQ(Bytes(tspec, tspec + 65), slice(body, 0, 65));
    EXPECT_EQ(mac.logsWith("VALID ADDTS REPORT status=0").size(), 1u);
}

// What follows the record is kept as zeros, as long as the report.
TEST_F(WlanccxCacReport, LongerAddtsReportGivesALongerZeroedBody) {
    // The 83-byte report, less the 7 bytes in front of the TSPEC, plus 4 header bytes gives an
    // 80-byte body whose last 5 bytes are zeros, not the report's 0xEE.
    const Bytes report = cacReport(0x07, 5);
    EXPECT_EQ(notify(report, REPORT_ADDTS, QVX_STA_CONNECTED), QVX_SUCCESS);
    auto sent = mac.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, concat({{0x11, 0x00, 0x07, 0x00}, slice(report, 7, 71), Bytes(5, 0)}));
}

TEST_F(WlanccxCacReport, DeltsReportIsSentWithTheTspecOnlyThenRaised) {
    const Bytes report = cacReport(0x5A);
    EXPECT_EQ(notify(report, REPORT_DELTS, QVX_STA_ASSOCIATED), QVX_SUCCESS);

    auto sent = mac.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, QVX_CCX_TX_TYPE_CAC);
    // For DELTS, action is 0x02, the token position stays zero, and only the 63-byte TSPEC element
    // follows, without the TSRS: 4 + 63 = 67.
    EXPECT_EQ(sent[0].bytes, concat({{0x11, 0x02, 0x00, 0x00}, slice(report, 7, 63)}));
    EXPECT_EQ(sent[0].bytes.size(), 67u);
    auto events = mac.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 3u);
    EXPECT_EQ(events[0].bytes, report);
}

// Each refused-event case holds the report type, the event code that type raises and the error
// line logged when mac80211 refuses the event.
struct RefusedEvent {
    const char* name;
    uint32_t type;
    uint32_t code;
    const char* text;
};
// Printed as its name: gtest would print its bytes, padding and all.
void PrintTo(const RefusedEvent& c, std::ostream* os) {
    *os << c.name;
}

class WlanccxRefusedCacEvent : public ConnectedModule,
                               public ::testing::WithParamInterface<RefusedEvent> {};

// The frame went out; mac80211's refusal of the event is the answer.
TEST_P(WlanccxRefusedCacEvent, IsTheAnswerAndLogged) {
    const RefusedEvent& c = GetParam();
    // The fake mac80211 answers the event with 6; notify passes that value back even though the
    // frame was already sent.
    mac.setTriggerEventResult(6);
    EXPECT_EQ(notify(cacReport(0x5A), c.type, QVX_STA_CONNECTED), 6);
    EXPECT_EQ(mac.sent().size(), 1u);
    auto events = mac.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, c.code);
    EXPECT_TRUE(loggedOnce(mac, c.text, 2, 3));
    EXPECT_TRUE(loggedOnce(mac, "status :6", 1, 1));
}

INSTANTIATE_TEST_SUITE_P(
        Cases, WlanccxRefusedCacEvent,
        ::testing::Values(RefusedEvent{"Addts", REPORT_ADDTS, 4,
                                       "Error in triggering event for ADDTS status notification"},
                          RefusedEvent{"Delts", REPORT_DELTS, 3,
                                       "Error in triggering event for DELTS status notification"}),
        [](const auto& info) { return std::string(info.param.name); });

// A send refused with 5 is returned as is and no event follows, so the event comes only after a
// successful send.
TEST_F(WlanccxCacReport, RefusedSendRaisesNoEvent) {
    mac.setSendTxResult(5);
    EXPECT_EQ(notify(cacReport(1), REPORT_ADDTS, QVX_STA_CONNECTED), 5);
    EXPECT_TRUE(mac.events().empty());
}

// Each refused-report case holds the type, the length the report is cut or padded to, and the
// status line the refusal logs.
struct RefusedReport {
    const char* name;
    uint32_t type;
    size_t length;
    const char* text;
};
void PrintTo(const RefusedReport& c, std::ostream* os) {
    *os << c.name;
}

class WlanccxRefusedCacReport : public ConnectedModule,
                                public ::testing::WithParamInterface<RefusedReport> {};

// A short report is handed over in a buffer of exactly its length (ASan); a
// body too large to allocate is refused too.
TEST_P(WlanccxRefusedCacReport, SendsNothing) {
    const RefusedReport& c = GetParam();
    Bytes report = cacReport(0x5A);
    // resize shortens the report, or pads it with 0xEE when the case asks for more than 78 bytes.
    report.resize(c.length, 0xEE);
    EXPECT_EQ(notify(report, c.type, QVX_STA_CONNECTED), QVX_ERROR);
    EXPECT_TRUE(mac.sent().empty());
    EXPECT_TRUE(mac.events().empty());
    EXPECT_EQ(mac.logsWith(c.text).size(), 1u);
}

// ADDTS needs all 78 bytes, so 77 already fails with status 1. A 32771-byte report gives a body of
// 32771 - 7 + 4 = 32768, one past 32767, which fails with status 2 instead.
INSTANTIATE_TEST_SUITE_P(
        Cases, WlanccxRefusedCacReport,
        ::testing::Values(
                RefusedReport{"Addts40", REPORT_ADDTS, 40, "INVALID ADDTS REPORT status=1"},
                RefusedReport{"Addts77", REPORT_ADDTS, 77, "INVALID ADDTS REPORT status=1"},
                RefusedReport{"Addts2", REPORT_ADDTS, 2, "INVALID ADDTS REPORT status=1"},
                RefusedReport{"Delts60", REPORT_DELTS, 60, "INVALID DELTS REPORT status=1"},
                RefusedReport{"Delts0", REPORT_DELTS, 0, "INVALID DELTS REPORT status=1"},
                RefusedReport{"AddtsBodyOver32767", REPORT_ADDTS, 32771,
                              "INVALID ADDTS REPORT status=2"}),
        [](const auto& info) { return std::string(info.param.name); });

// A management frame: 24-byte header with |fc| (little-endian), then |body|.
Bytes mgmtFrame(uint16_t fc, const Bytes& body) {
    // Frame control goes low byte first, then a two-byte duration; with three 6-byte addresses and
    // the 2-byte sequence, the header is 24 bytes.
    Bytes f = {static_cast<uint8_t>(fc), static_cast<uint8_t>(fc >> 8), 0x3A, 0x01};
    f.insert(f.end(), {0x02, 0x11, 0x22, 0x33, 0x44, 0x55}); // own address
    f.insert(f.end(), {0x00, 0x0B, 0x85, 0x01, 0x02, 0x03}); // AP
    f.insert(f.end(), {0x00, 0x0B, 0x85, 0x01, 0x02, 0x03}); // BSSID
    f.insert(f.end(), {0x40, 0x12});                         // sequence
    return concat({f, body});
}

// (Re)association response fixed fields: capability, status 0, AID.
const Bytes kAssocFixed = {0x31, 0x04, 0x00, 0x00, 0x01, 0xC0};
// A Supported Rates element, so the WMM search has to step over another element first.
const Bytes kRates = {0x01, 0x04, 0x82, 0x84, 0x8B, 0x96};
const Bytes kAironetIe = {0x85, 0x06, 0x00, 0x00, 0x66, 0x0A, 0x00, 0x00};
// A WMM vendor element with OUI type 0x01, not 0x02; a reassociation response carrying only this
// one logs that no WMM was found.
const Bytes kWmmInfo = {0xDD, 0x07, 0x00, 0x50, 0xF2, 0x01, 0x01, 0x00, 0x00};
// A vendor element with OUI type 0x02, the one whose presence in an association response logs
// "Parsed !!".
const Bytes kWmmTspec = {0xDD, 0x07, 0x00, 0x50, 0xF2, 0x02, 0x01, 0x01, 0x80};

// An action frame (0xD0) with category 0x11, action 0x01, dialog token 0x5A, status 0, then a
// vendor element: 24 + 12 = 36 bytes.
const Bytes kAddtsResponse =
        mgmtFrame(0x00D0, {0x11, 0x01, 0x5A, 0x00, 0xDD, 0x06, 0x00, 0x50, 0xF2, 0x02, 0x05, 0x01});

constexpr char kTsmLine[] = "TSM module cannot be operated = ";
constexpr char kNoWmm[] = "Inside reassociation management frame, no WMM was found";

TEST_F(WlanccxCacReport, AddtsResponseIsRaisedWholeAfterTheTsmLine) {
    process(kAddtsResponse);
    auto events = mac.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 2u);
    EXPECT_EQ(events[0].bytes, kAddtsResponse);
    // the worker sets the back pointer before it dispatches
    EXPECT_EQ(events[0].drv, mngr);
    // The log gives category, action and dialog in decimal: 0x11 is 17 and 0x5A is 90.
    EXPECT_EQ(mac.logsWith("Inside qvx_ccx_process_mgmt_pkt : Category = 17 Action = 1 dialog = "
                           "90\n")
                      .size(),
              1u);
    // The TSM line appears once, and for this frame its value is 0.
    auto tsm = mac.logsWith(kTsmLine);
    ASSERT_EQ(tsm.size(), 1u);
    EXPECT_EQ(tsm[0].text, "TSM module cannot be operated = 0");
    EXPECT_TRUE(mac.logsWith("Adding the complete packet").empty()); // kernel log only
}

// The body behind the 802.11 header arrives in pages: read once made linear.
TEST_F(WlanccxCacReport, PagedAddtsResponseIsReadWhole) {
    // The second argument puts the body's 36 - 24 = 12 bytes in pages, leaving only the header
    // linear.
    process(kAddtsResponse, kAddtsResponse.size() - 24);
    auto events = mac.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 2u);
    EXPECT_EQ(events[0].bytes, kAddtsResponse);
}

TEST_F(WlanccxCacReport, PagedFrameThatCannotBeMadeLinearIsDropped) {
    // One linearization is made to fail: one of the two frames is dropped, and the other still
    // raises its event.
    kshim_fail_skb_linearize(1);
    receive(kAddtsResponse, 10);
    receive(kAddtsResponse, 10);
    // Waiting for two run ends makes sure both frames were handled before the events are counted.
    mac.waitForLogs(kRunEnd, 2);
    EXPECT_EQ(mac.events().size(), 1u);
    auto dropped = mac.logsWith("Error in assigning the skb_dq_pkt data to the");
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_NE(dropped[0].text.find("pkt_buff = 0 pkt_len = 0\n"), std::string::npos)
            << dropped[0].text;
}

// Each management-frame case holds the frame, the line it logs once and whether the TSM line
// follows.
struct MgmtCase {
    const char* name;
    Bytes frame;
    const char* text; // logged once
    bool tsmLine;     // the TSM line follows
};
void PrintTo(const MgmtCase& c, std::ostream* os) {
    *os << c.name;
}

class WlanccxMgmtFrame : public ConnectedModule, public ::testing::WithParamInterface<MgmtCase> {};

TEST_P(WlanccxMgmtFrame, RaisesNoEvent) {
    const MgmtCase& c = GetParam();
    process(c.frame);
    EXPECT_TRUE(mac.events().empty());
    EXPECT_EQ(mac.logsWith(c.text).size(), 1u);
    EXPECT_EQ(mac.logsWith(kTsmLine).size(), c.tsmLine ? 1u : 0u);
    // Every case ends with the same "Ignoring the event trigger" line, whichever branch refused
    // the frame.
    EXPECT_EQ(mac.logsWith("Ignoring the event trigger").size(), 1u);
}

// A DELTS action or a category other than 17 raises nothing. Responses are searched for the OUI
// type 0x02 element, and a 28-byte response cannot hold the 6 fixed bytes. An ADDTS response of 26
// bytes stops after category and action. A beacon (0x0080) is not recognised.
INSTANTIATE_TEST_SUITE_P(
        Cases, WlanccxMgmtFrame,
        ::testing::Values(
                MgmtCase{"DeltsAction", mgmtFrame(0x00D0, {0x11, 0x02, 0x00, 0x00, 0x00, 0x00}),
                         "Received Action frame Type=2", false},
                MgmtCase{"OtherCategory", mgmtFrame(0x08D0, {0x05, 0x01, 0x5A}),
                         "TSM module cannot be operated = 8", true},
                MgmtCase{"AssocResponseWithWmm",
                         mgmtFrame(0x0010, concat({kAssocFixed, kRates, kWmmTspec})), "Parsed !!",
                         true},
                MgmtCase{"ReassocResponseWithoutWmm",
                         mgmtFrame(0x0030, concat({kAssocFixed, kAironetIe, kWmmInfo})), kNoWmm,
                         false},
                // the element's length runs past the frame's end
                MgmtCase{"WmmElementCutByTheEnd",
                         mgmtFrame(0x0010, concat({kAssocFixed,
                                                   {0xDD, 0x07, 0x00, 0x50, 0xF2, 0x02, 0x01}})),
                         kNoWmm, false},
                // the matching bytes lie behind a two-byte element
                MgmtCase{"WmmBytesBehindAShortElement",
                         mgmtFrame(0x0030,
                                   concat({kAssocFixed, {0xDD, 0x02, 0x00, 0x50, 0xF2, 0x02}})),
                         kNoWmm, false},
                MgmtCase{"AssocResponseOf28Bytes", mgmtFrame(0x0010, {0x31, 0x04, 0x00, 0x00}),
                         kNoWmm, false},
                MgmtCase{"AddtsResponseOf26Bytes", mgmtFrame(0x00D0, {0x11, 0x01}), "invalid param",
                         false},
                MgmtCase{"Beacon", mgmtFrame(0x0080, Bytes(12, 0x00)),
                         "The manaement frame received is unidentifiable", false}),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace wlanccx
