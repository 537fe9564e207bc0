// IAPP messages in received data frames, and radio-measurement requests.
#include "module_fixture.h"

namespace wlanccx {
namespace {

const Bytes kSnap = {0xAA, 0xAA, 0x03, 0x00, 0x40, 0x96, 0x00, 0x00};
const Bytes kOwnMac = {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const Bytes kApMac = {0x00, 0x0B, 0x85, 0x44, 0x55, 0x66};

// An 802.11 data header from the AP: frame control |fc| (little-endian),
// three addresses, sequence, then QoS control and HT control as |fc| says.
Bytes dataHeader(uint16_t fc) {
    Bytes h = concat({{static_cast<uint8_t>(fc), static_cast<uint8_t>(fc >> 8), 0x00, 0x00},
                      kOwnMac,
                      kApMac,
                      kApMac,
                      {0x30, 0x05}});
    if ((fc & 0xFC) == 0x88) h.insert(h.end(), {0x06, 0x00});
    if (fc & 0x8000) h.insert(h.end(), {0x00, 0x00, 0x00, 0x00});
    return h;
}

// An IAPP message: its length field counts 16 header bytes and the body,
// plus |lengthDelta|.
Bytes iapp(uint8_t type, uint8_t func, const Bytes& body, int lengthDelta = 0,
           const Bytes& snap = kSnap) {
    const int length = 16 + static_cast<int>(body.size()) + lengthDelta;
    return concat({snap,
                   {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), type, func},
                   kOwnMac,
                   kApMac,
                   body});
}

// A measurement request element: id 0x26, length 8, token, mode, type,
// channel, scan mode, duration.
Bytes element(uint8_t type, Bytes token = {0xA1, 0xB2}, uint8_t channel = 11) {
    return concat({{0x26, 0x00, 0x08, 0x00}, token, {0x08, type, channel, 0x01, 0x64, 0x00}});
}

// A radio-measurement request body: dialog token 12 34, activation delay 5,
// measurement offset 2, then the elements.
Bytes rmBody(std::initializer_list<Bytes> elements) {
    return concat({{0x12, 0x34, 0x05, 0x02}, concat(elements)});
}

Bytes rmRequest(std::initializer_list<Bytes> elements, int lengthDelta = 0) {
    return iapp(0x32, 0x01, rmBody(elements), lengthDelta);
}

using WlanccxIapp = ConnectedModule;

// rrm_req: count, delay, offset, pad, dialog token, pad, then entries of 20
// bytes at 8: Type (4, little-endian on the unit and here), bIsParallel (4),
// token, mode, channel, duration, pad (2), scan mode (4).
Bytes singleBeaconEvent() {
    Bytes ev(328, 0);
    ev[0] = 1;
    ev[1] = 0x05;
    ev[2] = 0x02;
    ev[4] = 0x12;
    ev[5] = 0x34;
    ev[8] = 0x03;
    ev[16] = 0xA1;
    ev[17] = 0xB2;
    ev[18] = 0x08;
    ev[19] = 11;
    ev[20] = 0x64;
    ev[21] = 0x00;
    ev[24] = 0x01;
    return ev;
}

class WlanccxRmAtOffset : public ConnectedModule, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(WlanccxRmAtOffset, BeaconRequestIsRaisedAsAScanRequest) {
    process(concat({dataHeader(GetParam()), rmRequest({element(3)})}));
    auto events = mac.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 0u);
    EXPECT_EQ(events[0].bytes, singleBeaconEvent());
    EXPECT_EQ(mac.logsWith("qvx_ccx_process_data_pkt request for radio measurement").size(), 1u);
}

// Data (IAPP at 24), QoS data (26), QoS data with the order bit (30).
INSTANTIATE_TEST_SUITE_P(HeaderLengths, WlanccxRmAtOffset,
                         ::testing::Values(0x0008, 0x0088, 0x8088));

struct IappCase {
    const char* name;
    Bytes frame;
    const char* text; // logged once
    int count;        // rm_request_count of the event; 0: no event
};
// Printed as its name: gtest would print its bytes, padding and all.
void PrintTo(const IappCase& c, std::ostream* os) {
    *os << c.name;
}

class WlanccxIappCase : public ConnectedModule, public ::testing::WithParamInterface<IappCase> {};

TEST_P(WlanccxIappCase, Outcome) {
    const IappCase& c = GetParam();
    process(c.frame);
    EXPECT_EQ(mac.logsWith(c.text).size(), 1u);
    auto events = mac.events();
    if (c.count == 0) {
        EXPECT_TRUE(events.empty());
        return;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 0u);
    ASSERT_EQ(events[0].bytes.size(), 328u);
    EXPECT_EQ(events[0].bytes[0], c.count);
}

const Bytes kQos = dataHeader(0x0088);
const Bytes kNoIdElement = {0x00, 0x00, 0x08, 0x00, 0xA1, 0xB2, 0x08, 0x03, 0x0B, 0x01, 0x64, 0x00};

INSTANTIATE_TEST_SUITE_P(
        Cases, WlanccxIappCase,
        ::testing::Values(
                IappCase{"OtherOui",
                         concat({kQos, iapp(0x32, 1, rmBody({element(3)}), 0,
                                            {0xAA, 0xAA, 0x03, 0x00, 0x00, 0x0C, 0x00, 0x00})}),
                         "QVX_DBG qvx_ccx_process_data_pkt Invalid ccx data packet\n", 0},
                // read at 24: Address 4 stands where the SNAP header is looked for
                IappCase{"FourAddressFrame",
                         concat({dataHeader(0x0308), kApMac, rmRequest({element(3)})}),
                         "Invalid ccx data packet", 0},
                IappCase{"ShorterThanItsHeader", slice(dataHeader(0x8088), 0, 28),
                         "Invalid ccx data packet", 0},
                IappCase{"SnapWithoutIappHeader", concat({kQos, kSnap}), "Invalid ccx data packet",
                         0},
                IappCase{"Type50", concat({kQos, iapp(0x50, 0, {})}), "unsupported IAPP type=50",
                         0},
                IappCase{"Type31", concat({kQos, iapp(0x31, 0, {})}),
                         "qvx_ccx_process_data_pkt Not supported for ASD\n", 0},
                IappCase{"ReportInformation", concat({kQos, iapp(0x30, 0, Bytes(8, 0))}),
                         "received report information", 0},
                IappCase{"LinkTest", concat({kQos, iapp(0x41, 0, Bytes(8, 0))}),
                         "The message type  41", 0},
                IappCase{"LoneChannelLoad", concat({kQos, rmRequest({element(1)})}),
                         "The request type is 01 not a ccx beacon measurement. Ignoring the "
                         "request",
                         0},
                // one element taken though three bytes of 0x26 were counted
                IappCase{"LoneChannelLoadTokenOf26",
                         concat({kQos, rmRequest({element(1, {0x26, 0x26})})}),
                         "The request type is 01 not a ccx beacon measurement", 0},
                IappCase{"ChannelLoadAndBeacon",
                         concat({kQos, rmRequest({element(1), element(3)})}),
                         "The rm request index 2 and sizeof rrm_req 328", 2},
                IappCase{"FunctionCode2", concat({kQos, iapp(0x32, 2, rmBody({element(3)}))}),
                         "measurement_mgr_ccx_parse: Frame subType is invalid", 0},
                IappCase{"NoRequestElementId", concat({kQos, rmRequest({kNoIdElement})}),
                         "Invalid request received \n", 0},
                // a whole second element, but only one byte of 0x26 was counted
                IappCase{"BeaconAndAnElementWithoutId",
                         concat({kQos, rmRequest({element(3), kNoIdElement})}),
                         "The rm request index 1 and", 1},
                // three bytes of 0x26, one element
                IappCase{"TokenOf26", concat({kQos, rmRequest({element(3, {0x26, 0x26})})}),
                         "The rm request index 1 and", 1},
                IappCase{"IappLength16", concat({kQos, rmRequest({element(3)}, -16)}),
                         "Invalid request received \n", 0},
                IappCase{"Length12BeyondTheFrame", concat({kQos, rmRequest({element(3)}, 12)}),
                         "Invalid request received \n", 0},
                IappCase{"SecondElementCut",
                         concat({kQos, rmRequest({element(3), slice(element(3), 0, 8)})}),
                         "The rm request index 1 and", 1},
                // its last byte would be the frame's 12th past the first element
                IappCase{"ElevenByteElementAtTheEnd",
                         concat({kQos, rmRequest({element(3), slice(element(3), 0, 11)})}),
                         "The rm request index 1 and", 1}),
        [](const auto& info) { return std::string(info.param.name); });

TEST_F(WlanccxIapp, FrameTooShortForTheIappHeaderIsNotTraced) {
    const Bytes frame = concat({dataHeader(0x0008), kSnap, {0x00, 0x10}});
    ASSERT_EQ(frame.size(), 34u);
    process(frame);
    EXPECT_EQ(mac.logsWith("Invalid ccx data packet").size(), 1u);
    EXPECT_TRUE(mac.logsWith("dumping the IAPP header").empty());
    EXPECT_TRUE(mac.events().empty());
}

TEST_F(WlanccxIapp, TwentyElementsGiveTheFirstSixteen) {
    Bytes elements;
    for (uint8_t i = 0; i < 20; ++i)
        elements = concat({elements, element(3, {0x00, i}, static_cast<uint8_t>(i + 1))});
    process(concat({kQos, iapp(0x32, 1, concat({{0x12, 0x34, 0x05, 0x02}, elements}))}));
    auto events = mac.events();
    ASSERT_EQ(events.size(), 1u);
    const Bytes& ev = events[0].bytes;
    ASSERT_EQ(ev.size(), 328u);
    EXPECT_EQ(ev[0], 16);
    for (size_t i = 0; i < 16; ++i) {
        const uint8_t* entry = &ev[8 + 20 * i];
        EXPECT_EQ(entry[0], 3) << i;
        EXPECT_EQ(entry[9], i) << i;      // token low byte
        EXPECT_EQ(entry[11], i + 1) << i; // channel
    }
}

// A refused frame does not stop those behind it; each event in arrival order.
TEST_F(WlanccxIapp, FramesAfterARefusedOneAreProcessedInOrder) {
    const Bytes addtsResponse = concat(
            {{0xD0, 0x00, 0x3A, 0x01}, kOwnMac, kApMac, kApMac, {0x40, 0x12, 0x11, 0x01, 0x7E}});
    receive(concat({kQos, rmRequest({element(3)}, 12)}));
    receive(concat({kQos, rmRequest({element(1), element(3)})}));
    receive(slice(addtsResponse, 0, 26));
    receive(addtsResponse);
    mac.waitForLogs(kRunEnd, 4);
    auto events = mac.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, 0u);
    EXPECT_EQ(events[0].bytes[0], 2);
    EXPECT_EQ(events[1].code, 2u);
    EXPECT_EQ(events[1].bytes, addtsResponse);
}

} // namespace
} // namespace wlanccx
