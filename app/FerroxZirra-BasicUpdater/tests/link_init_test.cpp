/*
 * Tests how vesk_ll_init picks a transport from the factory reader type, and how the vesk_ll_*
 * calls then behave, on the EngineNodes device tree. Init only chooses; opening devices and
 * powering the engine wait until the transport is used.
 */
#include <gtest/gtest.h>

#include "LowLevel/vesk_ll.h"
#include "LowLevel/vesk_ll_init.h"
#include "cvtest/fake_serial_line.h"
#include "cvtest/fake_spidev.h"
#include "engine_nodes.h"

namespace fz::test {
namespace {

using LinkInit = EngineNodes;

TEST_F(LinkInit, ReaderTypesWithoutTransportLeaveEveryOperationFailing) {
    // These types have no transport. Init prints its complaint, every call answers -1, and deinit
    // is still allowed.
    for (int type : {4, 6, 0}) {
        SCOPED_TRACE(type);
        setReaderType(type);
        testing::internal::CaptureStdout();
        vesk_ll_init();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "wtf are you doing?\n");
        unsigned char byte = 0;
        EXPECT_EQ(vesk_ll_write(0x01), -1);
        EXPECT_EQ(vesk_ll_read(&byte), -1);
        EXPECT_EQ(vesk_ll_flush(), -1);
        vesk_ll_deinit();
    }
    EXPECT_EQ(mPower->take(), "");
}

TEST_F(LinkInit, ReaderTypeChoosesTheTransportWithoutOpeningAnything) {
    struct Case {
        int type;
        const char* line;
    };
    // Type 8 picks Ferrox and type 15 picks Zirra. In both cases nothing is written to the power
    // or boost nodes.
    for (const Case& c : {Case{8, "Found Ferrox Reader\n"}, Case{15, "Found Zirra Reader \n"}}) {
        setReaderType(c.type);
        testing::internal::CaptureStdout();
        vesk_ll_init();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_NE(fz::currentTransport(), nullptr);
    }
    EXPECT_EQ(mPower->take(), "");
    EXPECT_EQ(mBoost->take(), "");
}

// Uses Zirra on a fake spidev. The first flush opens three descriptors, and a second init must
// close all three without writing to the power node.
TEST_F(LinkInit, ANewInitDestroysTheTransportItReplacesWithoutPowerChange) {
    mRoot.remove("/system/lib/hw"); // the power module keeps its boost node open
    mRoot.write("/dev/spidev2.0", "");
    mRoot.write(kReady, "1\n");
    mRoot.write(kScanEnable, "");
    cv::registerFakeDevice("/dev/spidev2.0", std::make_shared<cvtest::FakeSpidev>());
    setReaderType(15);
    const int open = openDescriptors();
    vesk_ll_init();
    ASSERT_EQ(vesk_ll_flush(), 0);
    EXPECT_EQ(openDescriptors(), open + 3);
    mPower->take();

    vesk_ll_init();
    EXPECT_EQ(openDescriptors(), open);
    EXPECT_EQ(mPower->take(), "");
    cv::unregisterFakeDevice("/dev/spidev2.0");
}

} // namespace
} // namespace fz::test
