/*
 * Tests InputEventCircularReader by feeding it input_event records through a non-blocking pipe:
 * fill() reads what fits into the ring, and readEvent() and next() hand records out in arrival
 * order. The tests check wrapping and a full ring. They check the return codes for an empty pipe
 * (0), a cut record (-EINVAL) and a closed write end (-ENODEV). They check that SYN_DROPPED
 * discards records up to and including the next SYN_REPORT. A last test checks how applyMotionTime
 * builds a 64-bit time from two 32-bit halves.
 */
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cvtest/fake_input_device.h"
#include "input_event_reader.h"

namespace {

using cvtest::FakeInputDevice;

class Reader : public testing::Test {
  protected:
    // Non-blocking, so that fill() on an empty pipe returns at once instead of waiting for a
    // write.
    void SetUp() override { ASSERT_EQ(0, pipe2(mPipe, O_NONBLOCK | O_CLOEXEC)); }
    void TearDown() override {
        close(mPipe[0]);
        // A test that closes the write end itself sets it to -1, so it is not closed twice here.
        if (mPipe[1] >= 0) close(mPipe[1]);
    }
    // Records whose value is their number.
    void send(int first, int last) {
        for (int i = first; i <= last; ++i) {
            const input_event record = FakeInputDevice::record(EV_MSC, 0, i);
            ASSERT_EQ(static_cast<ssize_t>(sizeof(record)),
                      write(mPipe[1], &record, sizeof(record)));
        }
    }
    // Stops at `most` values or when the reader has nothing left, whichever comes first; next()
    // must follow each readEvent() or the same record would come out again.
    std::vector<int> take(InputEventCircularReader& reader, size_t most) {
        std::vector<int> values;
        const input_event* event;
        while (values.size() < most && reader.readEvent(&event)) {
            values.push_back(event->value);
            reader.next();
        }
        return values;
    }
    int mPipe[2] = {-1, -1};
};

TEST_F(Reader, RecordsComeOutInArrivalOrderAcrossTheWrap) {
    InputEventCircularReader reader(4);
    send(1, 3);
    ASSERT_EQ(3, reader.fill(mPipe[0]));
    EXPECT_EQ((std::vector<int>{1, 2}), take(reader, 2));
    send(4, 6);
    // Records 1 and 2 were handed out, so the ring of 4 has room for exactly three more, and 3, 4
    // and 5, 6 together fill it.
    ASSERT_EQ(3, reader.fill(mPipe[0])); // ends beyond the first half: two records wrap
    EXPECT_EQ((std::vector<int>{3, 4, 5, 6}), take(reader, 10));
}

TEST_F(Reader, AFullRingReadsNothing) {
    InputEventCircularReader reader(2);
    send(1, 3);
    ASSERT_EQ(2, reader.fill(mPipe[0]));
    // The ring already holds two of two, so record 3 stays in the pipe until take() frees room.
    EXPECT_EQ(0, reader.fill(mPipe[0]));
    EXPECT_EQ((std::vector<int>{1, 2}), take(reader, 10));
    ASSERT_EQ(1, reader.fill(mPipe[0]));
    EXPECT_EQ((std::vector<int>{3}), take(reader, 10));
}

TEST_F(Reader, NothingWaitingCutRecordsAndTheEndOfTheFile) {
    InputEventCircularReader reader(4);
    // An empty non-blocking pipe reports no data rather than an error.
    EXPECT_EQ(0, reader.fill(mPipe[0])); // would block
    ASSERT_EQ(10, write(mPipe[1], "0123456789", 10));
    // Ten bytes are not a whole input_event, so fill() fails and hands nothing out.
    EXPECT_EQ(-EINVAL, reader.fill(mPipe[0]));
    EXPECT_TRUE(take(reader, 10).empty());
    close(mPipe[1]);
    mPipe[1] = -1;
    // With every write end closed the read sees end of file, which fill() reports as -ENODEV.
    EXPECT_EQ(-ENODEV, reader.fill(mPipe[0]));
}

// Records written as words: "v<n>" an EV_MSC value n, "report" SYN_REPORT, "dropped"
// SYN_DROPPED, "config" SYN_CONFIG.
input_event word(const std::string& text) {
    if (text == "report") return FakeInputDevice::record(EV_SYN, SYN_REPORT, 0);
    if (text == "dropped") return FakeInputDevice::record(EV_SYN, SYN_DROPPED, 0);
    if (text == "config") return FakeInputDevice::record(EV_SYN, SYN_CONFIG, 0);
    // Anything else must start with one character followed by a number, e.g. "v4" gives value 4.
    return FakeInputDevice::record(EV_MSC, 0, std::stoi(text.substr(1)));
}

std::string text(const input_event& event) {
    if (event.type == EV_MSC) return "v" + std::to_string(event.value);
    if (event.code == SYN_REPORT) return "report";
    // Other sync codes print by number, so SYN_CONFIG comes out as "sync1".
    return "sync" + std::to_string(event.code);
}

struct OverflowCase {
    const char* name;
    size_t capacity;
    // Each inner list is written whole and then read with a single fill(), so capacity must hold
    // it.
    std::vector<std::vector<std::string>> reads; // what the device holds before each fill
    std::vector<std::string> handedOut;
};

// In AcrossReads, v1 precedes the marker and is handed out; v2, v3 and the next report are
// discarded, even though they arrive in later fills, and v4 resumes output.
const OverflowCase kOverflowCases[] = {
        {"AfterAWholeSample",
         6,
         {{"v1", "v2", "report", "dropped", "v3", "report"}, {"v4", "report"}},
         {"v1", "v2", "report", "v4", "report"}},
        {"AcrossReads",
         2,
         {{"v1", "dropped"}, {"v2", "v3"}, {"report", "v4"}, {"report"}},
         {"v1", "v4", "report"}},
        {"OnlyAReportEndsTheDrop",
         9,
         {{"dropped", "v1", "config", "v2", "dropped", "v3", "report", "v4", "config"}},
         {"v4", "sync1"}},
};

class ReaderOverflow : public Reader, public testing::WithParamInterface<OverflowCase> {};

TEST_P(ReaderOverflow, TheMarkerAndItsSampleAreNeverHandedOut) {
    const OverflowCase& c = GetParam();
    InputEventCircularReader reader(c.capacity);
    std::vector<std::string> handedOut;
    for (const auto& read : c.reads) {
        for (const std::string& record : read) {
            const input_event event = word(record);
            ASSERT_EQ(static_cast<ssize_t>(sizeof(event)), write(mPipe[1], &event, sizeof(event)));
        }
        ASSERT_EQ(static_cast<ssize_t>(read.size()), reader.fill(mPipe[0]));
        const input_event* event;
        while (reader.readEvent(&event)) {
            handedOut.push_back(text(*event));
            reader.next();
        }
        // After each read every record has been handed out or discarded, so nothing is left over
        // for the next fill.
        EXPECT_FALSE(reader.holdsRecords());
    }
    EXPECT_EQ(c.handedOut, handedOut);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderOverflow, testing::ValuesIn(kOverflowCases),
                         [](const testing::TestParamInfo<OverflowCase>& info) {
                             return info.param.name;
                         });

TEST(MotionTime, HighHalfClearsTheLowHalf) {
    int64_t time = 0x77;
    EXPECT_TRUE(applyMotionTime(FakeInputDevice::record(EV_MSC, kMotionTimeHigh, 0x12), &time));
    // The high half lands in bits 32 and up and the old 0x77 is gone.
    EXPECT_EQ(0x1200000000, time);
    EXPECT_TRUE(applyMotionTime(
            FakeInputDevice::record(EV_MSC, kMotionTimeLow, static_cast<int32_t>(0xfedcba98)),
            &time));
    // The low half is taken as its 32 unsigned bits, even though the cast makes the value
    // negative, and it is ORed under the high half.
    EXPECT_EQ(0x12fedcba98, time);
    EXPECT_FALSE(applyMotionTime(FakeInputDevice::record(EV_MSC, 3, 1), &time));
}

} // namespace
