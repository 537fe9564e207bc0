/*
 * Tests the low-level helpers on the EngineNodes device tree. write_int and write_string are run
 * against the power FIFO and against failing paths, and the millisecond clock helpers are run
 * against the virtual clock.
 */
#include <gtest/gtest.h>

#include "LowLevel/ll_helpers.h"
#include "engine_nodes.h"

namespace fz::test {
namespace {

using LinkHelpers = EngineNodes;

// write_int writes the decimal text as a 4-byte record padded with zero bytes. The value 2 gives
// "2" plus three zeros, while "1234" and "-100" fill the record exactly.
TEST_F(LinkHelpers, WriteIntWritesAFourByteRecordUnderTheDeviceRoot) {
    EXPECT_EQ(write_int(kPowerEnable, 2), 0);
    EXPECT_EQ(mPower->take(), std::string("2\0\0\0", 4));
    EXPECT_EQ(write_int(kPowerEnable, 1234), 0);
    EXPECT_EQ(mPower->take(), "1234");
    EXPECT_EQ(write_int(kPowerEnable, -100), 0);
    EXPECT_EQ(mPower->take(), "-100");
}

// Each case fails with -1 and prints the same stdout line: five characters (12345 and -1000) do
// not fit, one node is missing, and one is a full device.
TEST_F(LinkHelpers, WriteIntRefusesWhatDoesNotFitOrCannotBeWritten) {
    mRoot.linkToDevFull("/sys/full");
    for (const auto& [path, value] :
         std::initializer_list<std::pair<const char*, int>>{{kPowerEnable, 12345},
                                                            {kPowerEnable, -1000},
                                                            {"/sys/missing", 1},
                                                            {"/sys/full", 1}}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStdout();
        EXPECT_EQ(write_int(path, value), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "write_int write fail, path=" + std::string(path) +
                          ", val=" + std::to_string(value) + "\n");
    }
    EXPECT_EQ(mPower->take(), "") << "nothing written for a text over 4 bytes";
}

// The text goes out exactly as given. A failed write prints the write_int message, with the text
// as val.
TEST_F(LinkHelpers, WriteStringWritesTheTextWithoutTerminator) {
    EXPECT_EQ(write_string(kPowerEnable, "abcdef"), 0);
    EXPECT_EQ(mPower->take(), "abcdef");
    EXPECT_EQ(write_string(kPowerEnable, nullptr), -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(write_string("/sys/missing", "x"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "write_int write fail, path=/sys/missing, val=x\n");
}

// sleep_ms advances the virtual clock exactly, so msTimeout answers 0 at the limit itself and 1
// one millisecond past it.
TEST_F(LinkHelpers, TimeoutCountsOnlyTimeBeyondTheLimitOnTheMonotonicClock) {
    const uint64_t start = getTimeTicks();
    EXPECT_EQ(start, nowMs());
    sleep_ms(1000);
    EXPECT_EQ(msTimeout(start, 1000), 0) << "exactly 1000 ms";
    sleep_ms(1);
    EXPECT_EQ(msTimeout(start, 1000), 1) << "1001 ms";
    EXPECT_EQ(getTimeTicks() - start, 1001u);
}

} // namespace
} // namespace fz::test
