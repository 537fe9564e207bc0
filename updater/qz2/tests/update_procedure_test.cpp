// The application update on the fake imager engine, on the virtual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "manager.h"
#include "qz2_test_support.h"
#include "update_sources.h"

namespace qz2test {
namespace {

using cvtest::FakeImagerEngine;
using cvtest::I2cMessage;

// Nanoseconds in a millisecond: message times and cv_clock_now_ns are in ns, so 100 * kMs is a 100
// ms gap.
constexpr uint64_t kMs = 1000000;

// Each test gets a freshly installed fake engine and a manager driving it; the constructor arms
// the engine with the two-frame image, and tests that want a mismatch re-arm it with expectImage.
class Procedure : public UpdaterTest {
  protected:
    Procedure() { engine->expectImage(image, "1.3.0.0"); }

    // Runs the update of `source`; answers its result, or the error text in `error`.
    bool update(QZ2::IUpdate& source) {
        // error keeps the text of the last throw and is never cleared, so an empty error after
        // false means DoUpdate answered false without throwing.
        try {
            return manager.DoUpdate(nullptr, nullptr, &source);
        } catch (const std::runtime_error& e) {
            error = e.what();
            return false;
        }
    }
    bool updateImage() {
        // Family "OTHER" is not in the family map, so only the compatibility ID is judged, and kId
        // matches the engine's.
        const QZ2::FirmwareData data{1, "OTHER",      &kId,
                                     1, image.data(), static_cast<uint32_t>(image.size())};
        QZ2::HeaderUpdate source(data);
        return update(source);
    }
    // Index of the first write starting with `command` (messages().size() when none).
    static size_t firstWrite(const std::vector<I2cMessage>& m, uint8_t command) {
        for (size_t i = 0; i < m.size(); ++i) {
            if (!m[i].isRead() && !m[i].bytes.empty() && m[i].bytes[0] == command) return i;
        }
        return m.size();
    }

    static constexpr uint8_t kId = 1; // the engine's compatibility ID
    std::shared_ptr<FakeImagerEngine> engine = FakeImagerEngine::install();
    QZ2::LowLevelAccess access;
    // Built over access, which is declared first and so already constructed when manager takes its
    // address.
    QZ2::Manager manager{&access};
    Bytes image = twoFrameImage();
    std::string error;
};

TEST_F(Procedure, StreamsEveryFrameAndFindsTheNewApplication) {
    EXPECT_TRUE(updateImage()) << error;
    EXPECT_EQ(image, engine->image());
    const auto m = engine->messages();
    const Bytes magic{0x42, 0xB0, 0x07, 0x1D, 0xEA};
    const Bytes enable{0x26, 0x01, 0xD9};
    const size_t start = firstWrite(m, 0x42);
    // Guards the indexing below, up to start + 9, so a short exchange fails here instead of
    // reading past the end.
    ASSERT_LT(start + 9, m.size());
    // Compatibility ID, then family ID, before the bootloader command.
    EXPECT_EQ((Bytes{0x40, 0x26, 0x4E, 0x4C}), m[0].bytes);
    EXPECT_EQ((Bytes{0x40, 0xF7, 0x03, 0xC6}), m[2].bytes);
    // The two queries take two messages each, with their writes at 0 and 2, so the bootloader
    // command starts at index 4.
    EXPECT_EQ(4u, start);
    EXPECT_EQ(magic, m[start].bytes);
    EXPECT_EQ((Bytes{0x42, 0x80}), m[start + 1].bytes);
    EXPECT_EQ(enable, m[start + 2].bytes);
    EXPECT_EQ(2 * kMs, m[start + 2].atNs - m[start + 1].atNs);
    EXPECT_EQ((Bytes{0x26, 0x80}), m[start + 3].bytes);

    // Each frame whole in one write, its answer read 100 ms later.
    const I2cMessage* frames[] = {&m[start + 4], &m[start + 6]};
    EXPECT_EQ(frameOf(10, 0x10), frames[0]->bytes);
    EXPECT_EQ(frameOf(20, 0x40), frames[1]->bytes);
    for (const I2cMessage* f : frames) {
        // m is contiguous, so f + 1 is the message right after the frame.
        const I2cMessage& answer = *(f + 1);
        // 0x11 from 0x5C is the one answer the update proceeds on; FrameReply shows other bytes
        // ending it.
        EXPECT_EQ((I2cMessage{0x5C, kRead, {0x11}}), answer);
        EXPECT_EQ(100 * kMs, answer.atNs - f->atNs);
    }
    EXPECT_EQ(1 * kMs, m[start + 4].atNs - m[start + 3].atNs);
    // 100 ms after the last answer the version is asked.
    ASSERT_EQ(start + 10, m.size());
    EXPECT_EQ((Bytes{0x40, 0x0A, 0x00, 0xB6}), m[start + 8].bytes);
    EXPECT_EQ(100 * kMs, m[start + 8].atNs - m[start + 7].atNs);
}

// The first refusal comes from the IDs {2, 3} lacking the engine's 1; after setFamilyId the family
// ID is refused first, though the IDs still fail too.
TEST_F(Procedure, IncompatibleImageIsRefusedBeforeAnyBootloaderCommand) {
    const uint8_t otherIds[] = {2, 3};
    const QZ2::FirmwareData data{1, "QUARZO_2",   otherIds,
                                 2, image.data(), static_cast<uint32_t>(image.size())};
    QZ2::HeaderUpdate source(data);
    EXPECT_FALSE(update(source));
    EXPECT_EQ("update is not compatible with installed module: BAD_COMPATIBILITY_ID", error);
    engine->setFamilyId("KR1111");
    EXPECT_FALSE(update(source));
    EXPECT_EQ("update is not compatible with installed module: BAD_DEVICE_ID", error);
    // Messages accumulate over both calls, so zero counts show neither attempt reached the
    // bootloader commands.
    EXPECT_EQ(0, commandCount(engine->messages(), 0x42));
    EXPECT_EQ(0, commandCount(engine->messages(), 0x26));
}

TEST_F(Procedure, EngineRefusingTheDirectWayIsResetIntoItsBootloader) {
    // -1 keeps every 0x42 refused: 100 tries, each followed by a 30 ms pause, then the single
    // reset written as "2".
    engine->refuseCommand(0x42, -1);
    const uint64_t began = cv_clock_now_ns();
    EXPECT_TRUE(updateImage()) << error;
    const auto m = engine->messages();
    EXPECT_EQ(100, commandCount(m, 0x42));
    EXPECT_EQ("2", engine->powerWrites());
    EXPECT_EQ(1, commandCount(m, 0x26));
    EXPECT_EQ(image, engine->image());
    EXPECT_GE(cv_clock_now_ns() - began, 100 * 30 * kMs);
    // The wait between attempts shrinks by 10 us: none here, since 0x42 never passes.
    const size_t first = firstWrite(m, 0x42);
    EXPECT_EQ(30 * kMs, m[first + 2].atNs - m[first + 1].atNs);
    // The last refusal is followed by its pause too, then the reset and the version query.
    const size_t last = first + 2 * 99;
    ASSERT_EQ(0x42, m[last].bytes[0]);
    EXPECT_EQ((Bytes{0x40, 0x0A, 0x00, 0xB6}), m[last + 2].bytes);
    EXPECT_EQ(30 * kMs, m[last + 2].atNs - m[last + 1].atNs);
}

TEST_F(Procedure, EngineThatNeverReachesItsBootloaderEndsTheUpdate) {
    engine->refuseCommand(0x42, -1);
    // The reset always lands in the application, so it is written 100 times, then the run throws
    // without sending 0x26.
    engine->resetStartsApplication(true);
    EXPECT_FALSE(updateImage());
    EXPECT_EQ("can't start update", error);
    EXPECT_EQ(std::string(100, '2'), engine->powerWrites());
    EXPECT_EQ(0, commandCount(engine->messages(), 0x26));
}

TEST_F(Procedure, RefusedStartAfterResetCountsAsAFailedPass) {
    engine->refuseCommand(0x42, -1);
    // With 0x26 refused twice, two passes fail after their resets and the third succeeds: "222".
    engine->refuseCommand(0x26, 2);
    EXPECT_TRUE(updateImage()) << error;
    EXPECT_EQ("222", engine->powerWrites());
}

TEST_F(Procedure, ImageThatNeverArrivesWholeAnswersFalse) {
    // The engine now waits for 100 bytes, so the 30 sent never complete it; false comes without a
    // throw.
    engine->expectImage(Bytes(100, 0), "9");
    EXPECT_FALSE(updateImage());
    EXPECT_EQ("", error);
    EXPECT_EQ(image, engine->image());

    // An empty image still goes through the bootloader start: one 0x26, no frames, then the
    // version query.
    const QZ2::FirmwareData empty{1, "OTHER", &kId, 1, nullptr, 0};
    QZ2::HeaderUpdate source(empty);
    engine->clearMessages();
    EXPECT_FALSE(update(source));
    const auto m = engine->messages();
    EXPECT_EQ(1, commandCount(m, 0x26));
    EXPECT_EQ((Bytes{0x40, 0x0A, 0x00, 0xB6}), m[m.size() - 2].bytes);
    EXPECT_EQ(101 * kMs, m[m.size() - 2].atNs - m[m.size() - 3].atNs); // 1 ms + 100 ms
}

// A frame answer byte and the name it should take in the error text.
struct ReplyCase {
    uint8_t reply;
    const char* name;
};

class FrameReply : public Procedure, public testing::WithParamInterface<ReplyCase> {};

TEST_P(FrameReply, OtherThanTakenEndsTheUpdate) {
    // The text is "scan engine says: " plus the name, e.g. 0x22 gives BAD_CRC; 0x12 and 0x21 read
    // as OK yet still stop the update, and bytes without a name, 0x00 and 0xFF among them, read as
    // UNKNOWN.
    engine->answerFrame(2, GetParam().reply);
    EXPECT_FALSE(updateImage());
    EXPECT_EQ(std::string("scan engine says: ") + GetParam().name + ", update interrupted", error);
    EXPECT_EQ(frameOf(10, 0x10), engine->image()); // nothing sent after the refusal
    // No reset follows the failure, so the engine stays in its updating mode.
    EXPECT_EQ(FakeImagerEngine::Mode::kUpdating, engine->mode());
}

INSTANTIATE_TEST_SUITE_P(Replies, FrameReply,
                         testing::Values(ReplyCase{0x12, "OK"}, ReplyCase{0x21, "OK"},
                                         ReplyCase{0x22, "BAD_CRC"},
                                         ReplyCase{0x33, "BAD_SIGNATURE"},
                                         ReplyCase{0x44, "BAD_DEVICE_ID"},
                                         ReplyCase{0x65, "BAD_COMPATIBILITY_ID"},
                                         ReplyCase{0x66, "UNKNOWN"}, ReplyCase{0xFF, "UNKNOWN"},
                                         ReplyCase{0x10, "UNKNOWN"}, ReplyCase{0x00, "UNKNOWN"}),
                         [](const auto& info) {
                             // Names repeat (OK, UNKNOWN), so the reply byte names each case: 0x22
                             // becomes "x22", four characters with its terminator.
                             char name[8];
                             snprintf(name, sizeof(name), "x%02X", info.param.reply);
                             return std::string(name);
                         });

TEST_F(Procedure, EngineFallingSilentEndsTheUpdateWithTheI2cText) {
    engine->silentFrom(10); // the first frame's answer
    EXPECT_FALSE(updateImage());
    EXPECT_EQ("I2C reading", error);
}

} // namespace
} // namespace qz2test
