// Frame dumps: the BMP layout and the files the frame path writes under /tmp.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "camera_context.h"
#include "engine.h"
#include "engine_test_support.h"
#include "frame_dump.h"

using cvtest::nv21Frame;

namespace imagertest {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds `count` palette entries starting at value `from`, each written as v, v, v, 0; 256 entries
// make 1024 bytes, which with the 54-byte header gives the 1078 bytes before the pixels.
Bytes grey(size_t from, size_t count) {
    Bytes palette;
    for (size_t i = from; i < from + count; ++i) {
        const uint8_t v = static_cast<uint8_t>(i);
        palette.insert(palette.end(), {v, v, v, 0});
    }
    return palette;
}

TEST(BitmapHeader, LayoutOfA752x480Frame) {
    const imagerport::BitmapHeader h = imagerport::buildBitmapHeader(752, 480);
    const Bytes expected = {
            0x42, 0x4D, 0x36, 0x86, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x04, 0x00, 0x00,
            0x28, 0x00, 0x00, 0x00, 0xF0, 0x02, 0x00, 0x00, 0xE0, 0x01, 0x00, 0x00, 0x01, 0x00,
            0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x82, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    };
    // The first 54 bytes are compared with a fixed layout and everything after them with a
    // 256-entry grey palette.
    EXPECT_EQ(expected, Bytes(h.begin(), h.begin() + 54));
    EXPECT_EQ(grey(0, 256), Bytes(h.begin() + 54, h.end()));
    // 752 is a multiple of 4, so rows need no padding.
    EXPECT_EQ(0, imagerport::bitmapRowPad(752));
}

TEST(BitmapHeader, Width750IsPaddedTo752) {
    const imagerport::BitmapHeader h = imagerport::buildBitmapHeader(750, 2);
    const Bytes expected = {0x16, 0x0A, 0x00, 0x00}; // 1078 + 752 * 2
    EXPECT_EQ(expected, Bytes(h.begin() + 2, h.begin() + 6));
    EXPECT_EQ((Bytes{0xEE, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}),
              Bytes(h.begin() + 18, h.begin() + 26));
    EXPECT_EQ((Bytes{0xE0, 0x05, 0x00, 0x00}), Bytes(h.begin() + 34, h.begin() + 38));
    // Rows are padded up to a multiple of 4: 748 needs 0, 749 needs 3, 750 needs 2 (making 752)
    // and 751 needs 1.
    const int pads[] = {0, 3, 2, 1};
    for (int w = 748; w < 752; ++w)
        EXPECT_EQ(pads[w % 4], imagerport::bitmapRowPad(w)) << w;
}

class Dump : public EngineTest {
  protected:
    // Sets the static frame size and rebuilds the header; storeBitmapImage works from these
    // statics, so this must come before each store.
    void settle(int width, int height) {
        CameraContext::sWidth = width;
        CameraContext::sHeight = height;
        CameraContext::initBitmapHeader();
    }
    // Reads the file through the test root, where the device path resolves.
    Bytes file(const std::string& devicePath) {
        const std::string text = root.read(devicePath);
        return Bytes(text.begin(), text.end());
    }
};

TEST_F(Dump, RowsAreStoredBottomUpAndPadded) {
    root.makeDir("/tmp");
    settle(6, 2);
    const char frame[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The name is Frame_<tag>_<number>.bmp with the number padded to three digits, so 7 becomes
    // 007, while 1234 keeps all four digits.
    CameraContext::storeBitmapImage(frame, "toKDX", 7);

    const Bytes stored = file("/tmp/Frame_toKDX_007.bmp");
    // Two rows of 6 bytes, each padded to 8, give 16 pixel bytes after the 1078-byte header.
    ASSERT_EQ(1078u + 16u, stored.size());
    const imagerport::BitmapHeader h = imagerport::buildBitmapHeader(6, 2);
    EXPECT_EQ(Bytes(h.begin(), h.end()), Bytes(stored.begin(), stored.begin() + 1078));
    // Bottom-up: row 1 (6..11) is written first, then row 0 (0..5), each followed by 2 zero pad
    // bytes.
    EXPECT_EQ((Bytes{6, 7, 8, 9, 10, 11, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0}),
              Bytes(stored.begin() + 1078, stored.end()));

    struct stat st {};
    ASSERT_EQ(0, stat(root.path("/tmp/Frame_toKDX_007.bmp").c_str(), &st));
    // Only the owner may read and write the dump.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, kCam, "Start Store of 7 BMP File"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_INFO, kCam,
                             "storeBitmapImage Opening /tmp/Frame_toKDX_007.bmp"));
}

TEST_F(Dump, EachStoredRowOfA750WideFrameHas752Bytes) {
    root.makeDir("/tmp");
    settle(750, 2);
    std::vector<char> frame(1500);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<char>(i < 750 ? 0x11 : 0x22);
    CameraContext::storeBitmapImage(frame.data(), "camera", 1234);

    const Bytes stored = file("/tmp/Frame_camera_1234.bmp");
    // Two rows of 752 stored bytes: 750 pixels plus 2 pad bytes each.
    ASSERT_EQ(1078u + 1504u, stored.size());
    Bytes pixels(1504, 0);
    // The 0x22 row (the frame's second row) comes first because rows are stored bottom-up.
    std::fill(pixels.begin(), pixels.begin() + 750, 0x22);
    std::fill(pixels.begin() + 752, pixels.begin() + 1502, 0x11);
    EXPECT_EQ(pixels, Bytes(stored.begin() + 1078, stored.end()));
}

TEST_F(Dump, ExistingFileIsReplacedButALinkIsNotFollowed) {
    root.makeDir("/tmp");
    settle(2, 1);
    const char frame[] = {1, 2};
    root.write("/tmp/Frame_toKDX_001.bmp", std::string(5000, 'x'));
    CameraContext::storeBitmapImage(frame, "toKDX", 1);
    // The 5000-byte file left from before is replaced by a 1082-byte dump.
    EXPECT_EQ(1078u + 4u, file("/tmp/Frame_toKDX_001.bmp").size());

    root.write("/victim", "keep");
    ASSERT_EQ(0,
              symlink(root.path("/victim").c_str(), root.path("/tmp/Frame_toKDX_002.bmp").c_str()));
    // The name is a symlink, so the store fails and the file it points to keeps its content.
    CameraContext::storeBitmapImage(frame, "toKDX", 2);
    EXPECT_EQ("keep", root.read("/victim"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kCam,
                             "storeBitmapImage:: FAILURE to Store Image File"));
}

TEST_F(Dump, MissingFolderLosesOnlyTheDump) {
    settle(2, 1);
    const char frame[] = {1, 2};
    // Without /tmp, only an error is logged; the call returns normally.
    CameraContext::storeBitmapImage(frame, "camera", 3);
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kCam,
                             "storeBitmapImage:: FAILURE to Store Image File"));
}

TEST_F(Dump, CutWriteRemovesThePartialFile) {
    root.makeDir("/tmp");
    settle(64, 64);
    const std::vector<char> frame(64 * 64, 0x33);
    // Files of this process may not grow past 2000 bytes: the write stops short.
    rlimit before{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
    // Ignoring SIGXFSZ makes a write that goes past the limit fail instead of killing the process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // 2000 bytes is below the 1078 + 4096 = 5174 bytes of a 64x64 dump.
    small.rlim_cur = 2000;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    CameraContext::storeBitmapImage(frame.data(), "toKDX", 5);
    // The limit is restored before any checks, so a failed ASSERT cannot leave it in place for
    // later tests.
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &before));

    EXPECT_FALSE(root.exists("/tmp/Frame_toKDX_005.bmp"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kCam,
                             "storeBitmapImage:: FAILURE to Store Image File"));
}

// "cv.framestore" chooses which frames the frame path stores.
struct StoreCase {
    // Value of "cv.framestore", or nullptr to leave the property unset.
    const char* mode; // nullptr: unset
    bool camera;      // every preview frame
    bool delivered;   // frames handed to the scanning library
};

class FrameStore : public Dump, public testing::WithParamInterface<StoreCase> {};

// Two frames are sent for a single request: the first is delivered and the second is not, so no
// toKDX_002 should exist.
TEST_P(FrameStore, ModeChoosesTheDumps) {
    const StoreCase& c = GetParam();
    if (c.mode != nullptr) root.setProperty("cv.framestore", c.mode);
    root.makeDir("/tmp");
    scan_engine_device* t = unit(6, "752x480");
    ASSERT_NE(nullptr, t);
    ASSERT_NE(nullptr, initAndMap(t, 752, 480));
    ASSERT_EQ(1, t->start());
    request(t, 0);
    ASSERT_TRUE(cameras.sendPreviewFrame(kCameraId, nv21Frame(752, 480, 1)));
    ASSERT_TRUE(cameras.sendPreviewFrame(kCameraId, nv21Frame(752, 480, 2)));

    // Camera dumps are numbered by preview frame, so both frames give a file in mode "2".
    EXPECT_EQ(c.camera, root.exists("/tmp/Frame_camera_001.bmp"));
    EXPECT_EQ(c.camera, root.exists("/tmp/Frame_camera_002.bmp"));
    EXPECT_EQ(c.delivered, root.exists("/tmp/Frame_toKDX_001.bmp"));
    EXPECT_FALSE(root.exists("/tmp/Frame_toKDX_002.bmp"));
    if (c.delivered) {
        const Bytes stored = file("/tmp/Frame_toKDX_001.bmp");
        ASSERT_EQ(1078u + 752u * 480u, stored.size());
        // The last row of the frame is stored first.
        const std::vector<uint8_t> frame = nv21Frame(752, 480, 1);
        // The frame's last row (row 479) is the first thing after the 1078-byte header.
        EXPECT_TRUE(std::equal(frame.begin() + 752 * 479, frame.begin() + 752 * 480,
                               stored.begin() + 1078));
    }
}

// Unset, "0" and "3" store nothing; "1" stores only delivered frames; "2" stores both kinds.
INSTANTIATE_TEST_SUITE_P(Modes, FrameStore,
                         testing::Values(StoreCase{nullptr, false, false},
                                         StoreCase{"0", false, false}, StoreCase{"1", false, true},
                                         StoreCase{"2", true, true}, StoreCase{"3", false, false}));

} // namespace
} // namespace imagertest
