/*
 * Tests the loader command codec from ILoaderUpdater_CLI::GetInstance(0), which builds command
 * frames into a caller's output buffer and checks and decodes the engine's answers. As the cases
 * show, a frame is 0xF5, a flags byte, a 16-bit big-endian length, the payload and a 2-byte check
 * value written high byte first. The length counts the bytes between the length field and the
 * check value, and a bare heartbeat is only two bytes. The codec keeps state between calls: the
 * output buffer, the silent and toggle flags that Open resets, and the last accepted answer, which
 * the CheckAnswer_* decoders read.
 */
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "LoaderUpdater/loader_updater_cli.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Fill = std::function<int(ILoaderUpdater_CLI&, unsigned long* count, unsigned long* wait,
                               unsigned long* expected)>;

// Every test reopens the shared instance, so the toggle and silent mode start from their reset
// values.
class LoaderFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        mCodec = ILoaderUpdater_CLI::GetInstance(0);
        ASSERT_NE(mCodec, nullptr);
        ASSERT_EQ(mCodec->Open(), 1);
    }

    // Fills one frame into a fresh buffer of `capacity` bytes.
    Bytes fill(const Fill& f, int expectedResult, unsigned long capacity = 256,
               unsigned long* wait = nullptr, unsigned long* expected = nullptr) {
        // 0xEE marks bytes the codec did not write, so a partial write or no write at all is
        // visible.
        mBuffer.assign(capacity, 0xEE);
        EXPECT_EQ(mCodec->SetOutputBuffer(mBuffer.data(), capacity), 1);
        // 0xDEAD shows that the call never set the count; in that case the result is empty instead
        // of a slice.
        unsigned long count = 0xDEAD;
        EXPECT_EQ(f(*mCodec, &count, wait, expected), expectedResult);
        if (count == 0xDEAD) {
            return {};
        }
        return Bytes(mBuffer.begin(), mBuffer.begin() + count);
    }

    // Runs CheckAnswer over `bytes`; the answer length reported (0 when none).
    int check(Bytes bytes, unsigned long* length = nullptr) {
        // The result is 1 for one whole answer, 2 when more bytes are needed and -1 when rejected,
        // as the cases further down show.
        return mCodec->CheckAnswer(bytes.data(), bytes.size(), length);
    }

    ILoaderUpdater_CLI* mCodec = nullptr;
    Bytes mBuffer;
};

struct FrameCase {
    const char* name;
    Fill fill;
    Bytes frame;
    // This is the answer length the fill reports through its last pointer.
    unsigned long expectedAnswer;
};

TEST_F(LoaderFrames, CommandFramesCarryBigEndianFieldsAndHighByteFirstCheck) {
    static uint8_t writeData[] = {0xAA, 0xBB, 0xCC};
    static uint8_t paramData[] = {0x11, 0x22};
    // BeginTransfer's length 0x0004 covers 0x01, 0x00 and two argument bytes, so the frame is 4 +
    // 4 + 2 = 10 bytes. TransferWrite's 0x000D is 2 + a 4-byte address + a 4-byte count + 3 data
    // bytes. Most expected answers are 8 bytes, which is a length-2 acknowledge with its check
    // value. TransferWrite expects 12, because its answer also holds a 4-byte value, and the
    // heartbeat expects 2.
    const std::vector<FrameCase> cases = {
            {"Heartbeat",
             [](auto& c, auto* n, auto* w, auto* e) { return c.FillCommand_HEARTBEAT(n, w, e); },
             {0xF5, 0x02},
             2},
            {"BeginTransfer",
             [](auto& c, auto* n, auto* w, auto* e) {
                 return c.FillCommand_BeginTransfer(n, 1, 0, w, e);
             },
             {0xF5, 0x01, 0x00, 0x04, 0x01, 0x00, 0x01, 0x00, 0x1C, 0x6E},
             8},
            {"EndTransfer",
             [](auto& c, auto* n, auto* w, auto* e) { return c.FillCommand_EndTransfer(n, w, e); },
             {0xF5, 0x01, 0x00, 0x02, 0x01, 0x01, 0xEE, 0x48},
             8},
            {"VerifyPresence",
             [](auto& c, auto* n, auto* w, auto* e) {
                 return c.FillCommand_VerifyPresence(n, 0xA5, 0x5A, w, e);
             },
             {0xF5, 0x01, 0x00, 0x04, 0x01, 0x02, 0xA5, 0x5A, 0x27, 0x35},
             8},
            {"Execute",
             [](auto& c, auto* n, auto* w, auto* e) {
                 return c.FillCommand_Execute(n, 1, 0, w, e);
             },
             {0xF5, 0x01, 0x00, 0x04, 0x01, 0x03, 0x01, 0x00, 0x1C, 0x9E},
             8},
            {"TransferWrite",
             [](auto& c, auto* n, auto* w, auto* e) {
                 // Address and count are written as 32-bit big-endian: 0x80 becomes 00 00 00 80
                 // and 3 becomes 00 00 00 03.
                 return c.FillCommand_TransferWrite(n, 0x80, 3, writeData, w, e);
             },
             {0xF5, 0x01, 0x00, 0x0D, 0x01, 0x04, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x03,
              0xAA, 0xBB, 0xCC, 0xA0, 0x43},
             12},
            {"TransferRead",
             [](auto& c, auto* n, auto* w, auto* e) {
                 return c.FillCommand_TransferRead(n, 0x100, 0x10, w, e);
             },
             {0xF5, 0x01, 0x00, 0x0A, 0x01, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x10,
              0x25, 0x13},
             8},
            {"GetParam",
             [](auto& c, auto* n, auto* w, auto* e) { return c.FillCommand_GetParam(n, 7, w, e); },
             {0xF5, 0x01, 0x00, 0x06, 0x01, 0x06, 0x00, 0x00, 0x00, 0x07, 0x57, 0xC6},
             8},
            {"SetParam",
             [](auto& c, auto* n, auto* w, auto* e) {
                 return c.FillCommand_SetParam(n, 7, 2, paramData, w, e);
             },
             {0xF5, 0x01, 0x00, 0x0C, 0x01, 0x07, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02,
              0x11, 0x22, 0xD5, 0x55},
             8},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long wait = 0;
        unsigned long expected = 0;
        EXPECT_EQ(fill(c.fill, 1, 256, &wait, &expected), c.frame);
        // Outside silent mode, every command reports a wait hint of 20.
        EXPECT_EQ(wait, 20u);
        EXPECT_EQ(expected, c.expectedAnswer);
        // The hints are optional.
        EXPECT_EQ(fill(c.fill, 1), c.frame);
    }
}

// Silent mode sets 0x04 in the flags byte (0x02 becomes 0x06, 0x01 becomes 0x05), changes the
// check value and sets both hints to 0. After one IncrementCommandCnt, frames carry 0x40 in the
// flags byte.
TEST_F(LoaderFrames, SilentModeAndToggleSetTheirFlags) {
    unsigned long wait = 99;
    unsigned long expected = 99;
    ASSERT_EQ(mCodec->SetSilentMode(1), 1);
    EXPECT_EQ(fill([](auto& c, auto* n, auto* w,
                      auto* e) { return c.FillCommand_HEARTBEAT(n, w, e); },
                   1, 256, &wait, &expected),
              (Bytes{0xF5, 0x06}));
    EXPECT_EQ(wait, 0u);
    EXPECT_EQ(expected, 0u);
    EXPECT_EQ(fill([](auto& c, auto* n, auto* w,
                      auto* e) { return c.FillCommand_EndTransfer(n, w, e); },
                   1, 256, &wait, &expected),
              (Bytes{0xF5, 0x05, 0x00, 0x02, 0x01, 0x01, 0x2E, 0xB9}));
    EXPECT_EQ(expected, 0u);

    ASSERT_EQ(mCodec->SetSilentMode(0), 1);
    ASSERT_EQ(mCodec->IncrementCommandCnt(), 1);
    EXPECT_EQ(fill([](auto& c, auto* n, auto*,
                      auto*) { return c.FillCommand_BeginTransfer(n, 1, 0); },
                   1),
              (Bytes{0xF5, 0x41, 0x00, 0x04, 0x01, 0x00, 0x01, 0x00, 0xD8, 0x2F}));
    // Filling a frame does not change the toggle, so the next heartbeat still carries 0x40.
    EXPECT_EQ(fill([](auto& c, auto* n, auto*, auto*) { return c.FillCommand_HEARTBEAT(n); }, 1),
              (Bytes{0xF5, 0x42}));

    // Open starts over with toggle 0 and silent mode off.
    ASSERT_EQ(mCodec->SetSilentMode(1), 1);
    ASSERT_EQ(mCodec->Open(), 1);
    EXPECT_EQ(fill([](auto& c, auto* n, auto*, auto*) { return c.FillCommand_HEARTBEAT(n); }, 1),
              (Bytes{0xF5, 0x02}));
}

// BeginTransfer needs 10 bytes. With capacity 7 nothing is written at all. With capacity 8 the
// header and payload are written and the count reports 8, even though the result is -1.
TEST_F(LoaderFrames, FramesThatDoNotFitFail) {
    const Fill begin = [](auto& c, auto* n, auto*, auto*) {
        return c.FillCommand_BeginTransfer(n, 1, 0);
    };
    // Below the length field plus 4: nothing written, no count reported.
    EXPECT_EQ(fill(begin, -1, 7), Bytes{});
    EXPECT_EQ(mBuffer, Bytes(7, 0xEE));
    // Room for everything but the check value: a partial frame with its length.
    EXPECT_EQ(fill(begin, -1, 8), (Bytes{0xF5, 0x01, 0x00, 0x04, 0x01, 0x00, 0x01, 0x00}));

    // A heartbeat fits in 4 bytes.
    EXPECT_EQ(fill([](auto& c, auto* n, auto*, auto*) { return c.FillCommand_HEARTBEAT(n); }, 1, 4),
              (Bytes{0xF5, 0x02}));

    unsigned long count = 0;
    uint8_t small[4];
    // SetOutputBuffer refuses a null buffer and any capacity under 4.
    EXPECT_EQ(mCodec->SetOutputBuffer(nullptr, 256), -1);
    EXPECT_EQ(mCodec->SetOutputBuffer(small, 3), -1);
    ASSERT_EQ(mCodec->SetOutputBuffer(small, 4), 1);
    // A null count pointer fails. An 8-byte EndTransfer frame does not fit in 4 bytes.
    EXPECT_EQ(mCodec->FillCommand_HEARTBEAT(nullptr), -1);
    EXPECT_EQ(mCodec->FillCommand_EndTransfer(&count), -1);
}

// Without an output buffer, every fill fails and leaves the count as it was.
TEST(LoaderFramesNoBuffer, FillWithoutOutputBufferFails) {
    CHAL_LoaderUpdater_CLI codec;
    ASSERT_EQ(codec.Open(), 1);
    unsigned long count = 77;
    EXPECT_EQ(codec.FillCommand_HEARTBEAT(&count), -1);
    EXPECT_EQ(codec.FillCommand_EndTransfer(&count), -1);
    EXPECT_EQ(count, 77u);
}

// 65525 data bytes give 2 + 4 + 4 + 65525 = 65535 = 0xFFFF, so the frame is 4 + 65535 + 2 = 65541
// bytes and the buffer has one byte to spare.
TEST_F(LoaderFrames, DataLengthIsBoundByTheSixteenBitLengthField) {
    Bytes data(65526, 0x33);
    const unsigned long capacity = 65541 + 1;
    const Fill largest = [&](auto& c, auto* n, auto*, auto*) {
        return c.FillCommand_TransferWrite(n, 0, 65525, data.data());
    };
    const Bytes frame = fill(largest, 1, capacity);
    ASSERT_EQ(frame.size(), 65541u);
    EXPECT_EQ(frame[2], 0xFF);
    EXPECT_EQ(frame[3], 0xFF);

    // 65526 bytes would need a length of 65536, one past what 16 bits hold, so the fill fails
    // before writing and reports no count.
    EXPECT_EQ(fill([&](auto& c, auto* n, auto*,
                       auto*) { return c.FillCommand_SetParam(n, 1, 65526, data.data()); },
                   -1, capacity),
              Bytes{});
    // Null data with a count of 4 fails without reporting a count.
    EXPECT_EQ(fill([](auto& c, auto* n, auto*,
                      auto*) { return c.FillCommand_TransferWrite(n, 0, 4, nullptr); },
                   -1),
              Bytes{});
}

struct AnswerCase {
    const char* name;
    Bytes bytes;
    int result;
    unsigned long length; // reported answer length or missing bytes
};

TEST_F(LoaderFrames, CheckAnswerLocatesAndValidatesAnswers) {
    // An answer needs 0x80 in the flags byte. With 0x01 also set, a check value follows, so length
    // 0x0002 gives 4 + 2 + 2 = 8 bytes; with 0x80 alone it gives 4 + 2 = 6. A bare heartbeat
    // answer must not have 0x01 set. Bytes before 0xF5 are skipped and bytes after the answer are
    // ignored. When bytes are short, the length reports how many more are needed: 5 of 8 gives 3,
    // and before the length field is complete it gives 1.
    const std::vector<AnswerCase> cases = {
            {"HeartbeatAfterNoise", {0x00, 0x00, 0xF5, 0x82}, 1, 2},
            {"NotAnAnswer", {0xF5, 0x02}, -1, 0},
            {"WrongToggle", {0xF5, 0xC2}, -1, 0},
            {"HeartbeatWithCheckBit", {0xF5, 0x83}, -1, 0},
            {"OnlyStart", {0xF5}, 2, 1},
            {"LengthIncomplete", {0xF5, 0x81, 0x00}, 2, 1},
            {"ThreeBytesMissing", {0xF5, 0x81, 0x00, 0x02, 0x00}, 2, 3},
            {"WrongCheckValue", {0xF5, 0x81, 0x00, 0x02, 0x00, 0x00, 0x60, 0x88}, -1, 0},
            {"Acknowledge", {0xF5, 0x81, 0x00, 0x02, 0x00, 0x00, 0x60, 0x89}, 1, 8},
            {"AcknowledgeThenPadding",
             {0x00, 0xF5, 0x81, 0x00, 0x02, 0x00, 0x00, 0x60, 0x89, 0x00, 0x00},
             1,
             8},
            {"WithoutCheckValue", {0xF5, 0x80, 0x00, 0x02, 0x00, 0x00}, 1, 6},
            {"NoStartByte", {0x00, 0x11, 0x22}, -1, 0},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long length = 0;
        EXPECT_EQ(check(c.bytes, &length), c.result);
        EXPECT_EQ(length, c.length);
    }
    unsigned long length = 5;
    // A null buffer or a zero length counts as an incomplete answer.
    EXPECT_EQ(mCodec->CheckAnswer(nullptr, 4, &length), 2);
    uint8_t one = 0xF5;
    EXPECT_EQ(mCodec->CheckAnswer(&one, 0, &length), 2);
    EXPECT_EQ(check({0xF5, 0x82}), 1) << "the length pointer is optional";

    // After one IncrementCommandCnt, answers must also carry 0x40: 0xC2 is accepted and 0x82 is
    // now rejected.
    ASSERT_EQ(mCodec->IncrementCommandCnt(), 1);
    EXPECT_EQ(check({0xF5, 0xC2}, &length), 1);
    EXPECT_EQ(check({0xF5, 0x82}, &length), -1);
}

TEST_F(LoaderFrames, AcknowledgeDecodersShareOneRule) {
    EXPECT_EQ(mCodec->CheckAnswer_BeginTransfer(nullptr), -1) << "no answer recorded yet";
    EXPECT_EQ(mCodec->CheckAnswer_HEARTBEAT(), -1);

    // This is a length-2 answer whose payload 00 03 is read as the big-endian status 3 by each
    // acknowledge decoder. The status pointer may be null.
    ASSERT_EQ(check({0xF5, 0x81, 0x00, 0x02, 0x00, 0x03, 0x61, 0xC9}), 1);
    using Decoder = int (ILoaderUpdater_CLI::*)(unsigned short*);
    for (Decoder decoder :
         {&ILoaderUpdater_CLI::CheckAnswer_BeginTransfer,
          &ILoaderUpdater_CLI::CheckAnswer_EndTransfer,
          &ILoaderUpdater_CLI::CheckAnswer_VerifyPresence, &ILoaderUpdater_CLI::CheckAnswer_Execute,
          &ILoaderUpdater_CLI::CheckAnswer_SetParam}) {
        unsigned short status = 0;
        EXPECT_EQ((mCodec->*decoder)(&status), 1);
        EXPECT_EQ(status, 3);
        EXPECT_EQ((mCodec->*decoder)(nullptr), 1);
    }
    EXPECT_EQ(mCodec->CheckAnswer_HEARTBEAT(), -1);
    EXPECT_EQ(mCodec->CheckAnswer_TransferWrite(nullptr, nullptr), -1) << "8 bytes only";

    // A rejected answer leaves the recorded one in place.
    EXPECT_EQ(check({0xF5, 0x02}), -1);
    EXPECT_EQ(mCodec->CheckAnswer_EndTransfer(nullptr), 1);

    // CheckAnswer accepts a length-4 answer, but the acknowledge decoders need length 2.
    ASSERT_EQ(check({0xF5, 0x81, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0xB8, 0xEF}), 1);
    EXPECT_EQ(mCodec->CheckAnswer_BeginTransfer(nullptr), -1) << "length field 4";

    // An accepted heartbeat answer replaces the recorded one, so the acknowledge decoders fail
    // again.
    ASSERT_EQ(check({0xF5, 0x82}), 1);
    EXPECT_EQ(mCodec->CheckAnswer_HEARTBEAT(), 1);
    EXPECT_EQ(mCodec->CheckAnswer_BeginTransfer(nullptr), -1);
}

TEST_F(LoaderFrames, RecordedAnswerIsACopyOfTheCallersBytes) {
    // This is a length-6 answer: status 00 00, then the 4-byte big-endian value 00 00 01 00 = 256.
    // It still decodes after the caller overwrites its bytes.
    Bytes bytes = {0xF5, 0x81, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x12, 0x6E};
    ASSERT_EQ(check(bytes), 1);
    bytes.assign(bytes.size(), 0xFF); // the caller reuses its buffer

    unsigned short status = 9;
    unsigned long value = 0;
    EXPECT_EQ(mCodec->CheckAnswer_TransferWrite(&status, &value), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(value, 256u);
}

TEST_F(LoaderFrames, GetParamAnswerNeedsAConsistentDataSize) {
    unsigned short status = 0;
    unsigned long id = 0;
    unsigned long length = 0;
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};

    // Length 0x0C is a 2-byte status 1, a 4-byte id 7, a 4-byte data size 2 and then 2 data bytes.
    // Only as many bytes as the data size are copied out.
    ASSERT_EQ(check({0xF5, 0x81, 0x00, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
                     0x02, 0x11, 0x22, 0xFE, 0x36}),
              1);
    // A capacity of 1 is below the data size of 2.
    EXPECT_EQ(mCodec->CheckAnswer_GetParam(&status, &id, &length, out, 1), -1) << "capacity";
    EXPECT_EQ(mCodec->CheckAnswer_GetParam(&status, nullptr, &length, out, 4), -1);
    EXPECT_EQ(mCodec->CheckAnswer_GetParam(&status, &id, &length, out, 4), 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x11, 0x22, 0xEE, 0xEE}));

    uint8_t untouched[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // The data size says 3 but only 2 bytes follow, so the answer is rejected and out is left as
    // it was.
    ASSERT_EQ(check({0xF5, 0x81, 0x00, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
                     0x03, 0x11, 0x22, 0x3E, 0x67}),
              1);
    EXPECT_EQ(mCodec->CheckAnswer_GetParam(&status, &id, &length, untouched, 4), -1);
    EXPECT_EQ(Bytes(untouched, untouched + 4), Bytes(4, 0xEE));

    // A status-only answer decodes as status 4 with data length 0.
    ASSERT_EQ(check({0xF5, 0x81, 0x00, 0x02, 0x00, 0x04, 0xA3, 0x88}), 1);
    EXPECT_EQ(mCodec->CheckAnswer_GetParam(&status, &id, &length, untouched, 4), 1);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(length, 0u);
}

TEST_F(LoaderFrames, TransferReadAnswerCarriesDataAfterTheStatus) {
    unsigned short status = 9;
    unsigned long length = 9;
    uint8_t out[3] = {};
    // This is a length-5 answer: a 2-byte status, then 3 data bytes, so a capacity of 2 is too
    // small.
    ASSERT_EQ(check({0xF5, 0x81, 0x00, 0x05, 0x00, 0x00, 0x31, 0x32, 0x33, 0xE7, 0xFC}), 1);
    EXPECT_EQ(mCodec->CheckAnswer_TransferRead(&status, out, &length, 2), -1) << "capacity";
    EXPECT_EQ(mCodec->CheckAnswer_TransferRead(&status, out, &length, 3), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Bytes(out, out + length), (Bytes{0x31, 0x32, 0x33}));

    ASSERT_EQ(check({0xF5, 0x81, 0x00, 0x02, 0x00, 0x04, 0xA3, 0x88}), 1);
    // A status-only answer needs no out buffer and reports length 0.
    EXPECT_EQ(mCodec->CheckAnswer_TransferRead(&status, nullptr, &length, 0), 1);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(length, 0u);
}

// Index 0 always returns the same instance, and the other indexes tried here return null.
TEST(LoaderInstance, OnlyIndexZeroExists) {
    ILoaderUpdater_CLI* codec = ILoaderUpdater_CLI::GetInstance(0);
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(ILoaderUpdater_CLI::GetInstance(0), codec);
    EXPECT_EQ(ILoaderUpdater_CLI::GetInstance(1), nullptr);
    EXPECT_EQ(ILoaderUpdater_CLI::GetInstance(-1), nullptr);

    unsigned long length = 0;
    uint8_t out[4];
    EXPECT_EQ(codec->GetParam(1, out, &length, sizeof(out)), 0);
    EXPECT_EQ(codec->SetParam(1, out, sizeof(out)), 0);
}

} // namespace
