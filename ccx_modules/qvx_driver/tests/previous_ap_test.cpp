// The previous-AP report becomes the IAPP report-information message.
#include "module_fixture.h"

namespace wlanccx {
namespace {

// The previous BSSID, the current BSSID and the client address are placed into the report and then
// looked for in the message that is sent.
const Bytes kPrevBssid = {0x00, 0x0B, 0x85, 0x11, 0x22, 0x33};
const Bytes kCurrBssid = {0x00, 0x0B, 0x85, 0x44, 0x55, 0x66};
const Bytes kClientMac = {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

// ccx_prevAP_info_params_t, native order: BSSID 0, channel 6, SSID length 8,
// SSID 9..40, disconnect time 44, current BSSID 48, own address 54.
Bytes prevApReport(uint16_t channel, const Bytes& ssid, uint8_t ssidLen, uint32_t disconnect) {
    // The report is 60 bytes: the own address at offset 54 is the last field and ends at 60.
    Bytes r(60, 0);
    std::copy(kPrevBssid.begin(), kPrevBssid.end(), r.begin());
    // Channel and disconnect time are copied in host byte order. The message sends them
    // big-endian.
    memcpy(&r[6], &channel, 2);
    r[8] = ssidLen;
    std::copy(ssid.begin(), ssid.end(), r.begin() + 9);
    memcpy(&r[44], &disconnect, 4);
    std::copy(kCurrBssid.begin(), kCurrBssid.end(), r.begin() + 48);
    std::copy(kClientMac.begin(), kClientMac.end(), r.begin() + 54);
    return r;
}

using WlanccxPrevAp = ConnectedModule;

TEST_F(WlanccxPrevAp, ReportIsSentAsReportInformation) {
    // Channel 6, SSID "abcd" with length 4, and a disconnect time of 3000.
    EXPECT_EQ(notify(prevApReport(6, {'a', 'b', 'c', 'd'}, 4, 3000), REPORT_PREV_AP_INFO,
                     QVX_STA_ASSOCIATED),
              QVX_SUCCESS);
    // After the header, the current BSSID, the client address and an 8-byte block come the
    // previous BSSID, channel 0x0006 and length 0x0004. Then come the 4 SSID bytes plus 28 zeros
    // for a 32-byte field, 3000 as 0x0BB8, and 9 zeros.
    const Bytes expected =
            concat({{0xAA, 0xAA, 0x03, 0x00, 0x40, 0x96, 0x00, 0x00, 0x00, 0x55, 0x30, 0x00},
                    kCurrBssid,
                    kClientMac,
                    {0x00, 0x9B, 0x00, 0x34, 0x00, 0x40, 0x96, 0x00},
                    kPrevBssid,
                    {0x00, 0x06, 0x00, 0x04, 0x61, 0x62, 0x63, 0x64},
                    Bytes(28, 0x00),
                    {0x0B, 0xB8},
                    Bytes(9, 0x00)});
    // The parts add up to 12+6+6+8+6+8+28+2+9 = 85 bytes.
    ASSERT_EQ(expected.size(), 85u);
    auto sent = mac.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, QVX_CCX_TX_TYPE_IAPP);
    EXPECT_EQ(sent[0].bytes, expected);
    EXPECT_TRUE(mac.events().empty());
    // The manager keeps the current BSSID and the client address taken from the report.
    const qvx_ccx_interface* ccx = mngr->ccx_iface;
    EXPECT_EQ(Bytes(ccx->currBssid, ccx->currBssid + 6), kCurrBssid);
    EXPECT_EQ(Bytes(ccx->clientMacAddr, ccx->clientMacAddr + 6), kClientMac);
    EXPECT_EQ(mac.logsWith("VALID PREV_AP_INFO status=0").size(), 1u);
}

// At most 32 SSID bytes are taken; the length field keeps the reported
// value; only the low 16 bits of the disconnect time are sent.
TEST_F(WlanccxPrevAp, LongSsidIsCutAndItsLengthKept) {
    // The SSID holds 32 bytes, 'A' onward, but its reported length is 40.
    Bytes ssid(32);
    for (size_t i = 0; i < ssid.size(); ++i)
        ssid[i] = static_cast<uint8_t>('A' + i);
    EXPECT_EQ(notify(prevApReport(0x0102, ssid, 40, 0x12340BB8), REPORT_PREV_AP_INFO,
                     QVX_STA_CONNECTED),
              QVX_SUCCESS);
    auto sent = mac.sent();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& msg = sent[0].bytes;
    ASSERT_EQ(msg.size(), 85u);
    // Offsets 38 to 41 hold channel 0x0102 big-endian, then length 0x0028, which is the reported
    // 40 and not the 32 bytes copied.
    EXPECT_EQ(Bytes(msg.begin() + 38, msg.begin() + 42), (Bytes{0x01, 0x02, 0x00, 0x28}));
    EXPECT_EQ(Bytes(msg.begin() + 42, msg.begin() + 74), ssid);
    // From disconnect time 0x12340BB8 only 0x0BB8 is sent, followed by the 9 trailing zeros.
    EXPECT_EQ(Bytes(msg.begin() + 74, msg.end()), (Bytes{0x0B, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The report is handed over in a buffer of exactly its length (ASan).
TEST_F(WlanccxPrevAp, ShortReportIsRefusedUnread) {
    Bytes report = prevApReport(6, {'a'}, 1, 3000);
    // At 59 bytes the report is one short of the 60-byte layout. notify copies exactly 59 bytes,
    // so reading the last field would run past the buffer.
    report.resize(59);
    EXPECT_EQ(notify(report, REPORT_PREV_AP_INFO, QVX_STA_CONNECTED), QVX_ERROR);
    EXPECT_TRUE(mac.sent().empty());
    EXPECT_EQ(mac.logsWith("INVALID PREV_AP_INFO status=1").size(), 1u);
    const qvx_ccx_interface* ccx = mngr->ccx_iface;
    // The refused report leaves the stored current BSSID all zero.
    EXPECT_EQ(Bytes(ccx->currBssid, ccx->currBssid + 6), Bytes(6, 0));
}

} // namespace
} // namespace wlanccx
