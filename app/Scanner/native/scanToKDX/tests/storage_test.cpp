// Storage areas over files: reads and writes at offsets, growth and erasing with 0xFF.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CKDXStorageFileSystem.h"
#include "bridge_test_support.h"

namespace scantokdx::test {
namespace {

// The source file name the storage log lines must carry, and the area path inside the device root.
constexpr char kFile[] = "CKDXStorageFileSystem.cpp";
constexpr char kArea[] = "/data/kdx/sector1";

class Storage : public testing::Test {
  protected:
    // Each test starts from the six bytes 01 to 06.
    void SetUp() override { root.write(kArea, std::string("\x01\x02\x03\x04\x05\x06", 6)); }

    std::string content() const { return root.read(kArea); }
    bool logged(int priority, const char* function, const std::string& text) const {
        return hasLocated(log, priority, kFile, function, text);
    }
    // The buffer is pre-filled with '?' and cut to the count the area reports, so only the bytes
    // actually read are compared; a negative count becomes "<error>".
    std::string read(unsigned long offset, unsigned long length) {
        std::string data(length, '?');
        const int got = area.Read(offset, data.data(), length);
        return got < 0 ? "<error>" : data.substr(0, static_cast<size_t>(got));
    }

    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
    // Declared after `root`, so the root exists before its path is taken; id 1 is the "storage 1"
    // in the log texts.
    CKDXStorageFileSystem area{1, root.path(kArea).c_str()};
};

TEST_F(Storage, ReadsWithinTheFileAndStopsAtItsEnd) {
    ASSERT_EQ(1, area.Open(0));
    EXPECT_EQ("\x02\x03", read(1, 2));
    // Six bytes minus offset 4 leaves 2, so only 05 06 come back.
    EXPECT_EQ("\x05\x06", read(4, 10)); // across the end: size - offset bytes
    EXPECT_EQ("", read(6, 1));          // at the end
    // An offset past the end yields an empty read, not an error.
    EXPECT_EQ("", read(100, 1));
    EXPECT_EQ("\x01", read(0, 1)); // backwards
}

TEST_F(Storage, WritePastTheEndFillsTheGapWithErasedBytes) {
    ASSERT_EQ(1, area.Open(1));
    // Writing at 8 in a six-byte file first grows it with 0xFF at bytes 6 and 7, then puts "AB" at
    // 8 and 9, for ten bytes.
    EXPECT_EQ(2, area.Write(8, "AB", 2));
    EXPECT_TRUE(logged(ANDROID_LOG_INFO, "AssureDimension", "Increasing file size for 1"));
    EXPECT_EQ(1, area.Flush());
    EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\x06\xff\xff"
                          "AB",
                          10),
              content());
    // Size and position moved to the end: a sequential write appends.
    EXPECT_EQ(1, area.Write(10, "C", 1));
    // Asking for 5 bytes from 8 yields only "ABC", so the file is now 11 bytes.
    EXPECT_EQ("ABC", read(8, 5));
    // The close writes out the appended "C" without an explicit flush.
    area.Close();
    EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\x06\xff\xff"
                          "ABC",
                          11),
              content());
}

TEST_F(Storage, AlternatingReadsAndWritesLandAtTheirOffsets) {
    ASSERT_EQ(1, area.Open(1));
    EXPECT_EQ("\x01\x02", read(0, 2));
    EXPECT_EQ(2, area.Write(2, "ab", 2)); // straight after the read, same position
    EXPECT_EQ("\x05", read(4, 1));        // straight after the write
    EXPECT_EQ(1, area.Write(5, "c", 1));
    EXPECT_EQ(
            "\x01\x02"
            "ab\x05"
            "c",
            read(0, 6));
    area.Close();
    EXPECT_EQ(
            "\x01\x02"
            "ab\x05"
            "c",
            content());
}

TEST_F(Storage, EraseAllCoversTheWholeFileFromAnyPosition) {
    ASSERT_EQ(1, area.Open(1));
    EXPECT_EQ("\x03\x04", read(2, 2));
    EXPECT_EQ(1, area.EraseAll());
    // After the erase, offset 6 is the end, so "Z" is appended to six 0xFF bytes.
    EXPECT_EQ(1, area.Write(6, "Z", 1)); // the position stands at the end
    area.Close();
    EXPECT_EQ(std::string(6, '\xff') + "Z", content());
}

TEST_F(Storage, EraseAllWritesInChunks) {
    // A 1300-byte file must come back all 0xFF, not just its leading part.
    root.write(kArea, std::string(1300, 'x'));
    ASSERT_EQ(1, area.Open(1));
    EXPECT_EQ(1, area.EraseAll());
    area.Close();
    EXPECT_EQ(std::string(1300, '\xff'), content());
}

TEST_F(Storage, EmptyAreaErasesNothing) {
    root.write(kArea, "");
    ASSERT_EQ(1, area.Open(1));
    EXPECT_EQ(1, area.EraseAll());
    // An empty area erases successfully and still reads as empty.
    EXPECT_EQ("", read(0, 4));
}

TEST_F(Storage, ReadOnlyAreaRefusesWrites) {
    ASSERT_EQ(1, area.Open(0));
    // Opened with mode 0, an in-range write fails in `Write`, and a write past the end fails
    // earlier, while growing the file.
    EXPECT_EQ(-1, area.Write(1, "x", 1));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "Write", "Cannot write desired data for storage 1"));

    EXPECT_EQ(-1, area.Write(6, "x", 1));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "AssureDimension", "Cannot fputc storage 1"));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "Write", "Cannot assure dimensions for storage 1"));

    // The failed writes leave the stream readable.
    EXPECT_EQ("\x01\x02\x03", read(0, 3));
    // Opening again keeps the read-only stream.
    EXPECT_EQ(1, area.Open(1));
    // A second open succeeds with a warning but keeps the read-only stream, so the next write
    // still fails.
    EXPECT_TRUE(logged(ANDROID_LOG_WARN, "Open", "Open, file already open"));
    EXPECT_EQ(-1, area.Write(0, "x", 1));
    area.Close();
    EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\x06", 6), content());
}

TEST_F(Storage, WriteWhoseEndOverflows32BitsIsRefused) {
    ASSERT_EQ(1, area.Open(1));
    // An offset of 0xFFFFFFFF plus 2 bytes passes the 32-bit limit, so the growth is refused and
    // the file stays six bytes.
    EXPECT_EQ(-1, area.Write(0xFFFFFFFFul, "xy", 2));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "Write", "Cannot assure dimensions for storage 1"));
    area.Close();
    EXPECT_EQ(6u, content().size());
}

TEST_F(Storage, FailedReadDoesNotMisplaceTheNextWrite) {
    ASSERT_EQ(1, area.Open(1));
    EXPECT_EQ(1, area.Write(8, "x", 1));
    EXPECT_EQ(1, area.Flush());
    // Truncating to 2 bytes makes a 9-byte read fail; the following write at 0 must still land at
    // offset 0, giving "Q" 02.
    ASSERT_EQ(0, truncate(root.path(kArea).c_str(), 2)); // behind the area's back
    EXPECT_EQ("<error>", read(0, 9));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "Read",
                       "Cannot read desired data for storage 1, truncated?"));
    EXPECT_EQ(1, area.Write(0, "Q", 1));
    area.Close();
    EXPECT_EQ("Q\x02", content());
}

TEST_F(Storage, MissingFileDoesNotOpen) {
    root.remove(kArea);
    EXPECT_EQ(-1, area.Open(1));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "Open",
                       "Cannot fopen storage 1, err No such file or directory"));
    // A failed open does not create the file.
    EXPECT_FALSE(root.exists(kArea));
}

TEST_F(Storage, ClosedAreaRefusesEveryOperation) {
    char buffer[4];
    EXPECT_EQ(-1, area.Read(0, buffer, 4));
    EXPECT_EQ(-1, area.Write(0, "x", 1));
    EXPECT_EQ(-1, area.EraseAll());
    EXPECT_EQ(-1, area.Flush());
    // `AssureDimension` called directly is refused the same way as the other operations.
    EXPECT_EQ(-1, area.AssureDimension(10));
    area.Close();
    const std::vector<const char*> functions = {"Read",  "Write",           "EraseAll",
                                                "Flush", "AssureDimension", "Close"};
    for (const char* function : functions) {
        // The function name is printed with a failure, to show which operation did not log.
        EXPECT_TRUE(logged(ANDROID_LOG_ERROR, function, "NULL handle for storage 1")) << function;
    }
    EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\x06", 6), content());
}

TEST_F(Storage, CloseThenOpenStartsAfresh) {
    ASSERT_EQ(1, area.Open(1));
    EXPECT_EQ(1, area.Write(2, "k", 1));
    area.Close();
    // Clearing the log makes sure the error checked next comes from the second close alone.
    log.clear();
    area.Close();
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "Close", "NULL handle for storage 1"));
    ASSERT_EQ(1, area.Open(0));
    // Reopened read-only, the area shows the 'k' written at offset 2 before the close.
    EXPECT_EQ("\x01\x02k\x04", read(0, 4));
}

} // namespace
} // namespace scantokdx::test
