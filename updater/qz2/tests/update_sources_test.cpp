// Update sources: hex-text files checked whole when built, in-memory images and their families.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "low_level_access.h"
#include "qz2_test_support.h"
#include "update_sources.h"

namespace qz2test {
namespace {

// Either frames is the expected output and error is null, or error is the text the source must
// throw.
struct FileCase {
    const char* name;
    std::string text;
    std::vector<Bytes> frames; // expected frames, or
    const char* error;         // the text the build raises
};

class FileSource : public UpdaterTest, public testing::WithParamInterface<FileCase> {};

TEST_P(FileSource, YieldsTheFramesOrRefusesTheFile) {
    const FileCase& c = GetParam();
    QZ2::LowLevelAccess access;
    access.SetUpdateFile(updateFile(c.text).c_str());
    // A bad file may throw from the constructor or from the frame loop; either way the text must
    // match error.
    try {
        QZ2::FileUpdate source(&access);
        ASSERT_EQ(nullptr, c.error) << "built, expected \"" << c.error << "\"";
        // Two hex characters per byte: "0003AABBCC" is 5 bytes.
        EXPECT_EQ(c.text.size() / 2, source.GetTotalLength());
        std::vector<Bytes> frames;
        QZ2::Frame frame;
        while (source.GetNextFrame(&frame)) {
            // size must equal the count of bytes the frame holds.
            EXPECT_EQ(frame.bytes.size(), frame.size);
            frames.push_back(frame.bytes);
        }
        EXPECT_EQ(c.frames, frames);
        // Once drained, the source is Done and further reads stay false.
        EXPECT_TRUE(source.Done());
        EXPECT_FALSE(source.GetNextFrame(&frame));
    } catch (const std::runtime_error& e) {
        ASSERT_NE(nullptr, c.error) << e.what();
        EXPECT_STREQ(c.error, e.what());
    }
}

// "0001A50000" gives 00 01 A5, then the 2-byte frame 00 00; "0002AABBCC" leaves CC, too short for
// a length field; FFFE fails even with all its bytes present, so the largest frame is 0xFFFF
// bytes; whitespace counts as a bad character.
INSTANTIATE_TEST_SUITE_P(
        Files, FileSource,
        testing::Values(
                FileCase{"Empty", "", {}, nullptr},
                FileCase{"OneFrame", "0003AABBCC", {{0x00, 0x03, 0xAA, 0xBB, 0xCC}}, nullptr},
                FileCase{"LowerCase", "0003aabbcc", {{0x00, 0x03, 0xAA, 0xBB, 0xCC}}, nullptr},
                FileCase{"TwoFrames", "0001A50000", {{0x00, 0x01, 0xA5}, {0x00, 0x00}}, nullptr},
                FileCase{"OddSize", "0003AABBC", {}, "bad input file size"},
                FileCase{"FrameLongerThanFile", "0004AABBCC", {}, "bad frame format"},
                FileCase{"FrameShorterThanFile", "0002AABBCC", {}, "bad frame format"},
                FileCase{"HalfALengthField", "00", {}, "bad frame format"},
                FileCase{"LengthFFFE",
                         "FFFE" + std::string(2 * 0xFFFE, '0'),
                         {},
                         "bad frame format"},
                FileCase{"LengthFFFF", "FFFF", {}, "bad frame format"},
                FileCase{"Space", "0003AA BBC", {}, "bad input file format"},
                FileCase{"LineBreak", "0003AABBCC\n0", {}, "bad input file format"},
                FileCase{"NotHexLate", "0003AABBCG", {}, "bad input file format"}),
        [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterTest, FileOfTheLargestSizeIsTakenOneMoreIsNot) {
    // 0x20000 bytes: two frames of 0xFFFF bytes and one of 2.
    const std::string big = "FFFD" + std::string(2 * 0xFFFD, 'a');
    const std::string text = big + big + "0000";
    ASSERT_EQ(0x40000u, text.size());
    QZ2::LowLevelAccess access;
    access.SetUpdateFile(updateFile(text).c_str());
    QZ2::FileUpdate source(&access);
    EXPECT_EQ(0x20000u, source.GetTotalLength());
    QZ2::Frame frame;
    ASSERT_TRUE(source.GetNextFrame(&frame));
    EXPECT_EQ(0xFFFF, frame.size);
    // The lower-case "aa" pairs decode to 0xAA.
    EXPECT_EQ(0xAA, frame.bytes.back());

    // Two characters more: refused for its size, before its frames are looked at.
    QZ2::LowLevelAccess tooBig;
    // The appended 00 alone would be a bad frame, yet the size check fires first.
    tooBig.SetUpdateFile(updateFile(text + "00", "/data/big.hex").c_str());
    try {
        QZ2::FileUpdate refused(&tooBig);
        ADD_FAILURE() << "built from 0x40002 characters";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("bad input file size", e.what());
    }
}

TEST_F(UpdaterTest, FileSourceNeedsAnUpdateFile) {
    QZ2::LowLevelAccess access;
    try {
        // Without SetUpdateFile the constructor throws instead of building an empty source.
        QZ2::FileUpdate source(&access);
        ADD_FAILURE() << "built without a file";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("no update file set", e.what());
    }
}

TEST(FamilyMap, HoldsTheOneFamily) {
    const std::map<std::string, std::set<std::string>> expected = {
            {"QUARZO_2", {"KR7342", "KR7452"}}};
    EXPECT_EQ(expected, QZ2::init_DEVICE_FAMILY_MAP());
}

struct FamilyCase {
    const char* family;
    const char* familyId;
    uint8_t compatibilityId;
    int answer;
};

TEST(HeaderSource, JudgesFamilyThenCompatibilityIds) {
    const uint8_t ids[] = {3, 7};
    // A family in the map needs an exact member ID (the prefix KR734 and a null ID fail) before
    // its compatibility IDs are judged; OTHER, outside the map, is judged by compatibility ID
    // alone.
    const FamilyCase cases[] = {
            {"QUARZO_2", "KR7342", 7, QZ2::kCompatible},
            {"QUARZO_2", "KR7452", 3, QZ2::kCompatible},
            {"QUARZO_2", "KR7452", 4, QZ2::kBadCompatibilityId},
            {"QUARZO_2", "KR9999", 7, QZ2::kBadDeviceId},
            {"QUARZO_2", "KR734", 7, QZ2::kBadDeviceId},
            {"QUARZO_2", nullptr, 7, QZ2::kBadDeviceId},
            {"OTHER", "KR9999", 7, QZ2::kCompatible},
            {"OTHER", nullptr, 3, QZ2::kCompatible},
            {"OTHER", "KR7342", 8, QZ2::kBadCompatibilityId},
    };
    for (const FamilyCase& c : cases) {
        const QZ2::FirmwareData data{1, c.family, ids, sizeof(ids), nullptr, 0};
        QZ2::HeaderUpdate source(data);
        EXPECT_EQ(c.answer, source.IsCompatible(c.compatibilityId, c.familyId))
                << c.family << " " << (c.familyId ? c.familyId : "(none)") << " "
                << int{c.compatibilityId};
    }
    const QZ2::FirmwareData noIds{1, "OTHER", nullptr, 0, nullptr, 0};
    // An empty ID list accepts no compatibility ID.
    EXPECT_EQ(QZ2::kBadCompatibilityId, QZ2::HeaderUpdate(noIds).IsCompatible(3, "KR7342"));
}

TEST(HeaderSource, CutsItsImageIntoFrames) {
    const uint8_t image[] = {0x00, 0x01, 0x5A, 0x00, 0x02, 0x01, 0x02};
    const QZ2::FirmwareData data{1, "QUARZO_2", nullptr, 0, image, sizeof(image)};
    // Frames are cut by their length fields: 00 01 gives a 3-byte frame, 00 02 a 4-byte one, 7
    // bytes in all.
    QZ2::HeaderUpdate source(data);
    EXPECT_EQ(7u, source.GetTotalLength());
    QZ2::Frame frame;
    ASSERT_TRUE(source.GetNextFrame(&frame));
    EXPECT_EQ((Bytes{0x00, 0x01, 0x5A}), frame.bytes);
    ASSERT_TRUE(source.GetNextFrame(&frame));
    EXPECT_EQ((Bytes{0x00, 0x02, 0x01, 0x02}), frame.bytes);
    EXPECT_EQ(4, frame.size);
    EXPECT_FALSE(source.GetNextFrame(&frame));
    EXPECT_EQ(4, frame.size); // untouched
    // Next past the last frame throws instead of answering false.
    EXPECT_THROW(source.Next(), std::runtime_error);
}

TEST(HeaderSource, RefusesFramesThatDoNotFit) {
    Bytes whole = {0xFF, 0xFE}; // every byte of its length follows
    whole.resize(2 + 0xFFFE, 0x5A);
    // The source is built outside the try, so each image fails only when its frame is read: too
    // few bytes after the length, a length with none after it, 0xFFFF, half a length field, and
    // 0xFFFE with every byte present.
    const Bytes images[] = {
            {0x00, 0x03, 0x01, 0x02}, {0xFF, 0xFE}, {0xFF, 0xFF, 0x00}, {0x00}, whole};
    for (const Bytes& image : images) {
        const QZ2::FirmwareData data{1, "X",          nullptr,
                                     0, image.data(), static_cast<uint32_t>(image.size())};
        QZ2::HeaderUpdate source(data);
        QZ2::Frame frame;
        try {
            source.GetNextFrame(&frame);
            ADD_FAILURE() << image.size() << " bytes";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ("bad frame format", e.what());
        }
    }
}

} // namespace
} // namespace qz2test
