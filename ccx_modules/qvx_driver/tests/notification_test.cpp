// Reports from mac80211 through the notification hook.
#include "module_fixture.h"

namespace wlanccx {
namespace {

// This 10-byte report is passed through unchanged. Its length matches the 10-byte refused cases
// below.
const Bytes kReport = {0x32, 0x01, 0x00, 0x40, 0x96, 0x7F, 0x80, 0xFF, 0x00, 0x11};

class WlanccxNotification : public LoadedModule {
  protected:
    // Attaching the CCX manager first lets the reports reach the parser instead of being refused
    // as invalid parameters.
    void SetUp() override {
        LoadedModule::SetUp();
        initCcx();
    }
};

// Reports that are sent as they stand (IAPP frame body), each freed after.
class WlanccxSentReport : public WlanccxNotification,
                          public ::testing::WithParamInterface<uint32_t> {};

TEST_P(WlanccxSentReport, IsSentAsAnIappBody) {
    // Whatever the answer, ownership of the copy passes to the module. On success the report goes
    // out byte for byte as an IAPP body, no event is raised, and the passed state is stored.
    EXPECT_EQ(notify(kReport, GetParam(), QVX_STA_ASSOCIATED), QVX_SUCCESS);
    auto sent = mac.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, QVX_CCX_TX_TYPE_IAPP);
    EXPECT_EQ(sent[0].bytes, kReport);
    EXPECT_TRUE(mac.events().empty());
    EXPECT_EQ(mngr->connection_state, QVX_STA_ASSOCIATED);
}

// The suite runs once with REPORT_BEACON and once with REPORT_TSM.
INSTANTIATE_TEST_SUITE_P(BeaconAndTsm, WlanccxSentReport,
                         ::testing::Values(REPORT_BEACON, REPORT_TSM));

// The CONNECTED report is sent. The DISCONNECTED one still answers SUCCESS and stores its state,
// but it sends nothing and logs "Device NOT Connected" once. That leaves the sent count at 1.
TEST_F(WlanccxNotification, DisconnectedStateSendsNothing) {
    EXPECT_EQ(notify(kReport, REPORT_BEACON, QVX_STA_CONNECTED), QVX_SUCCESS);
    EXPECT_EQ(notify(kReport, REPORT_BEACON, QVX_STA_DISCONNECTED), QVX_SUCCESS);
    EXPECT_EQ(mngr->connection_state, QVX_STA_DISCONNECTED);
    EXPECT_EQ(mac.sent().size(), 1u);
    auto lines = mac.logsWith("Device NOT Connected");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "qvx_drv_recv_notification Device NOT Connected\n");
}

// length is the number of 0x5A filler bytes in the report, and text is the line each case must log
// exactly once.
struct RefusedCase {
    const char* name;
    uint32_t type;
    size_t length;
    const char* text;
};
// Printed as its name: gtest would print its bytes, padding and all.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class WlanccxRefusedReport : public WlanccxNotification,
                             public ::testing::WithParamInterface<RefusedCase> {};

// Refused reports send nothing and are still freed (LeakSanitizer).
TEST_P(WlanccxRefusedReport, AnswersErrorAndSendsNothing) {
    const RefusedCase& c = GetParam();
    // Every refused report answers QVX_ERROR and logs both its own line and the general
    // parse-error line.
    EXPECT_EQ(notify(Bytes(c.length, 0x5A), c.type, QVX_STA_CONNECTED), QVX_ERROR);
    EXPECT_TRUE(mac.sent().empty());
    EXPECT_EQ(mac.logsWith(c.text).size(), 1u);
    EXPECT_EQ(mac.logsWith("Error in parsing the qvx ccx receive notification").size(), 1u);
}

// REPORT_MAX reaches the default case and 6 is an unknown type. A beacon of length 0 or 32768
// fails allocation, so only beacons of 1 to 32767 bytes get through. The lambda names each case
// after its name field.
INSTANTIATE_TEST_SUITE_P(Cases, WlanccxRefusedReport,
                         ::testing::Values(RefusedCase{"ReportMax", REPORT_MAX, 10,
                                                       "DEFAULT CASE qvx_ccx_recv_notification"},
                                           RefusedCase{"UnknownType", 6, 10,
                                                       "Error in receiving the report type"},
                                           RefusedCase{"EmptyBeacon", REPORT_BEACON, 0,
                                                       "type=0Failed to allocate memory"},
                                           RefusedCase{"BeaconOver32767", REPORT_BEACON, 32768,
                                                       "type=0Failed to allocate memory"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WlanccxNotification, SendTxFailureIsTheAnswer) {
    // The fake send returns 7, and that value comes back from notify unchanged after exactly one
    // send attempt.
    mac.setSendTxResult(7);
    EXPECT_EQ(notify(kReport, REPORT_TSM, QVX_STA_CONNECTED), 7);
    EXPECT_EQ(mac.sent().size(), 1u);
    EXPECT_EQ(mac.logsWith("Error in sending the data packet to tx path").size(), 1u);
}

TEST_F(WlanccxNotification, LargestAcceptedBeaconReportIsSentWhole) {
    // This is the largest beacon accepted. The i*7 pattern, truncated to a byte, makes a shifted
    // or cut copy show up in the comparison.
    Bytes report(32767);
    for (size_t i = 0; i < report.size(); ++i)
        report[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(notify(report, REPORT_BEACON, QVX_STA_CONNECTED), QVX_SUCCESS);
    auto sent = mac.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, report);
}

// Without the report or the CCX manager the report stays the caller's.
TEST_F(LoadedModule, NotificationWithoutReportOrManagerIsRefused) {
    // The report lives in a vector rather than in malloc'd memory because a refused report stays
    // the caller's. If the module freed it, the sanitizers would flag the bad free.
    Bytes report = kReport;
    EXPECT_EQ(mngr->qvx_drv_recv_notification(mngr, report.data(), 10, REPORT_BEACON,
                                              QVX_STA_CONNECTED),
              QVX_INVALID_PRM);
    initCcx();
    EXPECT_EQ(mngr->qvx_drv_recv_notification(mngr, nullptr, 10, REPORT_BEACON, QVX_STA_CONNECTED),
              QVX_INVALID_PRM);
    EXPECT_EQ(mngr->qvx_drv_recv_notification(nullptr, report.data(), 10, REPORT_BEACON,
                                              QVX_STA_CONNECTED),
              QVX_INVALID_PRM);
    // None of the three refusals stores the state or sends anything, and each logs the ":recv
    // failed" line once, which gives the count of 3.
    EXPECT_EQ(mngr->connection_state, QVX_STA_DISCONNECTED);
    EXPECT_TRUE(mac.sent().empty());
    EXPECT_EQ(mac.logsWith(":recv failed: qvx_drv->ccx_iface = ").size(), 3u);
}

} // namespace
} // namespace wlanccx
