// CCX elements of (re)association requests, through the association hook.
#include "module_fixture.h"

namespace wlanccx {
namespace {

// An 11-character name padded with zeros to 16 bytes; connInfo puts it at byte 13, and aironetIe
// puts it at byte 12 of the element.
constexpr uint8_t kName[16] = {'H', 'A', 'N', 'D', 'H', 'E', 'L', 'D',
                               '-', '0', '1', 0,   0,   0,   0,   0};

// These choices decide which optional elements the builder appends; the TSPEC and fast-handoff
// flags count only together with reassoc.
struct ConnInfo {
    uint8_t apVersion;
    bool reassoc;
    bool tspec;
    bool fastHandoff;
    uint16_t cckmLength;
};

// ccx_conn_info written byte by byte at its offsets: gen_info 0, cckm_ie 30,
// curr_tspec 90, curr_tsrs_ie 153; 162 bytes.
Bytes connInfo(const ConnInfo& c) {
    Bytes b(162, 0);
    b[0] = 1;           // ccx_ap
    b[1] = c.apVersion; // ap_ccx_ver
    b[2] = 0x34;        // refresh_rate 0x1234, little-endian
    b[3] = 0x12;
    for (int i = 0; i < 6; ++i)
        b[4 + i] = 0xB0 + i; // bssid
    b[10] = 20;              // power
    // Bytes 11 and 12 are the reassociation and TSPEC flags; the TSPEC is appended only when both
    // are set.
    b[11] = c.reassoc;
    b[12] = c.tspec;
    memcpy(&b[13], kName, sizeof(kName));
    // cckm_ie begins with the fast-handoff flag at 30, and its length follows at 32,
    // little-endian.
    b[30] = c.fastHandoff;
    b[32] = c.cckmLength & 0xFF;
    b[33] = c.cckmLength >> 8;
    // Each region gets its own byte pattern, so the expected output shows which region was copied
    // and from where.
    for (int i = 0; i < 56; ++i)
        b[34 + i] = 0xC0 + i; // reassociationIE
    for (int i = 0; i < 63; ++i)
        b[90 + i] = 0x40 + i; // curr_tspec
    // The 8 TSRS bytes end at 160; byte 161 stays zero and no case expects it in the output.
    for (int i = 0; i < 8; ++i)
        b[153 + i] = 0xE0 + i; // curr_tsrs_ie
    return b;
}

Bytes aironetIe() {
    // Element 0x85 has length 0x1E (30): these 12 bytes, the 16-byte name and 4 zeros make 32
    // bytes in all.
    Bytes ie = {0x85, 0x1E, 0x00, 0x00, 0x66, 0x34, 0, 0, 0, 0, 0, 0};
    ie.insert(ie.end(), kName, kName + 16);
    ie.insert(ie.end(), {0, 0, 0, 0});
    return ie;
}

// Its last byte is 4 whatever ap_ccx_ver says; the version-2 case expects it unchanged.
const Bytes kVersionIe = {0xDD, 0x05, 0x00, 0x40, 0x96, 0x03, 0x04};
const Bytes kRadioMgmtIe = {0xDD, 0x06, 0x00, 0x40, 0x96, 0x01, 0x01, 0x00};
// These bytes are already in the frame; the builder must append behind them and leave them as they
// are.
const Bytes kHeader = {0x00, 0x00, 0x3A, 0x01, 0x11, 0x22};

Bytes contents(const sk_buff* skb) {
    return Bytes(skb->data, skb->data + skb->len);
}

class WlanccxAssoc : public LoadedModule {
  protected:
    // initCcx has to follow LoadedModule::SetUp; without it the assoc hook refuses, as
    // AssocBeforeManagerInitIsRefused shows.
    void SetUp() override {
        LoadedModule::SetUp();
        initCcx();
    }
};

struct AssocCase {
    const char* name;
    ConnInfo info;
    size_t length; // of the elements
};
// Printed as its name: gtest would print its bytes, padding and all.
void PrintTo(const AssocCase& c, std::ostream* os) {
    *os << c.name;
}

class WlanccxAssocElements : public WlanccxAssoc,
                             public ::testing::WithParamInterface<AssocCase> {};

TEST_P(WlanccxAssocElements, AppendsTheElementsInOrder) {
    const AssocCase& c = GetParam();
    Bytes conn = connInfo(c.info);
    Bytes expected = concat({kHeader, aironetIe()});
    if (c.info.apVersion > 1) expected = concat({expected, kVersionIe});
    expected = concat({expected, kRadioMgmtIe});
    // 71 bytes from offset 90 cover curr_tspec (63) and curr_tsrs_ie (8) together.
    if (c.info.reassoc && c.info.tspec) expected = concat({expected, slice(conn, 90, 71)});
    if (c.info.reassoc && c.info.fastHandoff)
        expected = concat({expected, slice(conn, 34, std::min<size_t>(c.info.cckmLength, 56))});
    ASSERT_EQ(expected.size(), kHeader.size() + c.length);

    // The frame holds kHeader with 300 bytes of tailroom, more than the 142 bytes of the largest
    // case.
    sk_buff* skb = frame(kHeader, 300);
    EXPECT_EQ(mngr->qvx_drv_bld_assoc_info(mngr, conn.data(), skb), QVX_SUCCESS);
    EXPECT_EQ(contents(skb), expected);
    kfree_skb(skb);

    auto summary = mac.logsWith("qvx_ccx_build_info ret=0 ie_len=");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].text, "qvx_ccx_build_info ret=0 ie_len=" + std::to_string(c.length));
    EXPECT_EQ(summary[0].priority, 2u);
}

// Aironet 32 + radio management 8 = 40, and the version element adds 7 (47). A reassociation adds
// TSPEC and TSRS (71) and the CCKM bytes: 47 + 71 + 24 = 142 and 40 + 56 = 96. Without
// reassociation, the TSPEC and fast-handoff flags change nothing.
INSTANTIATE_TEST_SUITE_P(
        Cases, WlanccxAssocElements,
        ::testing::Values(
                AssocCase{"ApVersion1", {1, false, true, true, 24}, 40},
                AssocCase{"ApVersion4", {4, false, true, true, 24}, 47},
                AssocCase{"ReassocTspecCckm24", {4, true, true, true, 24}, 142},
                AssocCase{"ReassocCckm60TakesTheRecordsBytes", {1, true, false, true, 60}, 96},
                AssocCase{"ReassocNeither", {4, true, false, false, 24}, 47},
                AssocCase{"ReassocTspecOnly", {2, true, true, false, 24}, 118}),
        [](const auto& info) { return std::string(info.param.name); });

// Each case holds a build type with its expected status and output length.
struct BuildCase {
    const char* name;
    qvx_ccx_bld_info_type type;
    int status;
    uint16_t length; // built
};
void PrintTo(const BuildCase& c, std::ostream* os) {
    *os << c.name;
}

class WlanccxBuildInfo : public WlanccxAssoc, public ::testing::WithParamInterface<BuildCase> {};

// mac80211 reaches the builder through the manager's ccx_iface.
TEST_P(WlanccxBuildInfo, AnswersPerType) {
    const BuildCase& c = GetParam();
    Bytes conn = connInfo({1, false, false, false, 0});
    Bytes out(300, 0xEE);
    ccx_bld_info info = {};
    info.ccx_bld_type = c.type;
    info.out_buff = out.data();
    info.out_buff_len = 300;
    info.in_buff = conn.data();
    info.in_buff_len = 162;
    qvx_ccx_interface* ccx = mngr->ccx_iface;
    EXPECT_EQ(ccx->qvx_ccx_build_info(ccx, &info), c.status);
    EXPECT_EQ(info.ret_len, c.length);
    // out was filled with 0xEE, so the byte just past the returned length must still hold it.
    EXPECT_EQ(out[c.length], 0xEE);
    EXPECT_TRUE(loggedOnce(mac,
                           "qvx_ccx_build_info ret=" + std::to_string(c.status) +
                                   " ie_len=" + std::to_string(c.length),
                           2, 3));
}

// Only ASSOC_IE writes anything. RM_REPORT and ADDTS succeed with nothing, while DELTS and the MAX
// bound are refused with status 1, the value logged for an invalid parameter.
INSTANTIATE_TEST_SUITE_P(Types, WlanccxBuildInfo,
                         ::testing::Values(BuildCase{"AssocIe", QVX_CCX_BUILD_ASSOC_IE, 0, 40},
                                           BuildCase{"RmReport", QVX_CCX_BUILD_RM_REPORT, 0, 0},
                                           BuildCase{"Addts", QVX_CCX_BUILD_ADDTS, 0, 0},
                                           BuildCase{"Delts", QVX_CCX_BUILD_DELTS, 1, 0},
                                           BuildCase{"Max", QVX_CCX_BUILD_MAX, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WlanccxAssoc, AreaTooSmallIsRefusedAndNothingWrittenPastIt) {
    // 40 bytes: the Aironet and version elements fit (39), the radio-management one does not.
    Bytes conn = connInfo({4, false, false, false, 0});
    Bytes out(64, 0xEE);
    ccx_bld_info info = {};
    info.ccx_bld_type = QVX_CCX_BUILD_ASSOC_IE;
    info.out_buff = out.data();
    info.out_buff_len = 40;
    info.in_buff = conn.data();
    info.in_buff_len = 162;
    qvx_ccx_interface* ccx = mngr->ccx_iface;
    EXPECT_EQ(ccx->qvx_ccx_build_info(ccx, &info), CCX_ERROR);
    // The length counts what was written before the failure, 32 + 7 = 39, even though the call
    // returns status 3.
    EXPECT_EQ(info.ret_len, 39);
    EXPECT_EQ(slice(out, 32, 7), kVersionIe);
    // Nothing is written past the first 39 bytes, not even the one byte still inside the 40
    // allowed.
    EXPECT_EQ(slice(out, 39, 25), Bytes(25, 0xEE));
    EXPECT_TRUE(loggedOnce(mac, "CCX_ERR : qvx_ccx_build_assoc_ie Failed to get RM IE\n", 2, 3));
    EXPECT_TRUE(loggedOnce(mac, "qvx_ccx_build_info ret=3 ie_len=39", 2, 3));
}

TEST_F(WlanccxAssoc, BuildInfoWithoutInfoIsRefused) {
    qvx_ccx_interface* ccx = mngr->ccx_iface;
    EXPECT_EQ(ccx->qvx_ccx_build_info(ccx, nullptr), CCX_INVALID_PRM);
    EXPECT_TRUE(loggedOnce(mac, "qvx_ccx_build_info Invalid param\n", 2, 3));
    EXPECT_TRUE(loggedOnce(mac, "qvx_ccx_build_info ret=1 ie_len=0", 2, 3));
}

TEST_F(WlanccxAssoc, TooLittleTailroomLeavesTheFrameAsItWas) {
    Bytes conn = connInfo({1, false, false, false, 0});
    // 39 bytes of tailroom are one short of the 40 the elements need, so both the frame and its
    // tailroom must stay unchanged.
    sk_buff* skb = frame(kHeader, 39);
    EXPECT_EQ(mngr->qvx_drv_bld_assoc_info(mngr, conn.data(), skb), QVX_ERROR);
    EXPECT_EQ(contents(skb), kHeader);
    EXPECT_EQ(skb_tailroom(skb), 39);
    EXPECT_EQ(mac.logsWith("tx_buff_put failed assoc_buff = ").size(), 1u);
    kfree_skb(skb);

    // A tailroom of exactly 40 bytes is enough.
    skb = frame(kHeader, 40);
    EXPECT_EQ(mngr->qvx_drv_bld_assoc_info(mngr, conn.data(), skb), QVX_SUCCESS);
    EXPECT_EQ(skb->len, kHeader.size() + 40);
    kfree_skb(skb);
}

TEST_F(WlanccxAssoc, MissingArgumentsOrManagerAreRefused) {
    Bytes conn = connInfo({1, false, false, false, 0});
    sk_buff* skb = frame(kHeader, 300);
    EXPECT_EQ(mngr->qvx_drv_bld_assoc_info(mngr, nullptr, skb), QVX_INVALID_PRM);
    EXPECT_EQ(mngr->qvx_drv_bld_assoc_info(nullptr, conn.data(), skb), QVX_INVALID_PRM);
    // A missing frame is an error rather than an invalid parameter.
    EXPECT_EQ(mngr->qvx_drv_bld_assoc_info(mngr, conn.data(), nullptr), QVX_ERROR);
    // After deinit, the same manager is refused just like a null one.
    ASSERT_EQ(mngr->qvx_drv_mngr_deinit(mngr), QVX_SUCCESS);
    EXPECT_EQ(mngr->qvx_drv_bld_assoc_info(mngr, conn.data(), skb), QVX_INVALID_PRM);
    EXPECT_EQ(contents(skb), kHeader);
    // Three of the four refused calls write this line.
    EXPECT_EQ(mac.logsWith("qvx_drv_bld_assoc_info Invalid parameter qvx_drv=").size(), 3u);
    kfree_skb(skb);
}

TEST_F(LoadedModule, AssocBeforeManagerInitIsRefused) {
    Bytes conn = connInfo({1, false, false, false, 0});
    sk_buff* skb = frame(kHeader, 300);
    // Without initCcx the hook refuses before touching the frame.
    EXPECT_EQ(mngr->qvx_drv_bld_assoc_info(mngr, conn.data(), skb), QVX_INVALID_PRM);
    EXPECT_EQ(contents(skb), kHeader);
    kfree_skb(skb);
}

} // namespace
} // namespace wlanccx
