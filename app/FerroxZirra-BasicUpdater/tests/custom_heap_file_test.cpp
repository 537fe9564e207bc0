// The in-memory file layer: both sides, the reads, writes, seeks and stat of the archive and
// XML readers, and the edges of positions and sizes.
#include <stdint.h>

#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "HighUpdateInterface/custom_heap_file.h"
#include "HighUpdateInterface/metadata_rule.h"

namespace {

// Closes an archive-side file when its File handle leaves scope, so an early ASSERT return leaves
// nothing open.
struct Closer {
    void operator()(_custom_heap_file* f) const { Custom_Heap_Fclose(f); }
};
using File = std::unique_ptr<_custom_heap_file, Closer>;

// Installs the HUI allocator on both the archive and XML sides before each test, and clears both
// buffers after it, so no installed buffer carries over into the next test. Each buffer byte holds
// its own index, which lets tests check copied or untouched bytes by position.
class HeapFile : public ::testing::Test {
  protected:
    void SetUp() override {
        SetAllocFNC(HUI_Malloc);
        SetReallocFNC(HUI_Realloc);
        SetFreeFNC(HUI_Free);
        Tiny_XML_SetAllocFNC(HUI_Malloc);
        Tiny_XML_SetFreeFNC(HUI_Free);
        for (size_t i = 0; i < mBuffer.size(); ++i)
            mBuffer[i] = static_cast<char>(i);
    }
    void TearDown() override {
        Custom_Heap_Buffer_Clear();
        Tiny_XML_Custom_Heap_Buffer_Clear();
    }
    // The archive side over the first `length` bytes of the buffer.
    File open(int length, const char* mode = "rb", int setMode = 0) {
        // setMode 1 starts an empty file to be written into the buffer; setMode 0 installs the
        // first `length` bytes as the file's content.
        Custom_Heap_Set_Buffer(mBuffer.data(), length, setMode);
        return File(Custom_Heap_Fopen("d", mode));
    }

    // 16 bytes in use, a guard area after them.
    std::array<char, 32> mBuffer{};
};

// Fopen needs an installed buffer on either side; after Buffer_Clear the archive side has none
// again and its size reads 0.
TEST_F(HeapFile, OpeningWithoutBufferFailsOnBothSides) {
    EXPECT_EQ(Custom_Heap_Fopen("d", "rb"), nullptr);
    EXPECT_EQ(Tiny_XML_Custom_Heap_Fopen("Nothing", "rb"), nullptr);
    Custom_Heap_Set_Buffer(mBuffer.data(), 10, 0);
    Custom_Heap_Buffer_Clear();
    EXPECT_EQ(Custom_Heap_Fopen("d", "rb"), nullptr);
    EXPECT_EQ(Get_Heap_File_Size(), 0);
}

TEST_F(HeapFile, ReadsCopyWhatTheBufferHolds) {
    File file = open(10);
    ASSERT_NE(file, nullptr);
    char out[16] = {};
    // 4 × 4 = 16 bytes are asked for and 10 are held: the count returned is bytes, not whole
    // items, and the position stops at the end.
    EXPECT_EQ(Custom_Heap_Fread(out, 4, 4, file.get()), 10);
    EXPECT_EQ(memcmp(out, mBuffer.data(), 10), 0);
    EXPECT_EQ(Custom_Heap_Ftell(file.get()), 10);
    EXPECT_EQ(Custom_Heap_Fread(out, 1, 1, file.get()), 0);

    // size × count counted in 64 bits.
    ASSERT_EQ(Custom_Heap_Fseek(file.get(), 0, SEEK_SET), 0);
    std::vector<char> large(16);
    // 65536 × 65536 would wrap to 0 in 32 bits; in 64 bits it is far above the 10 bytes held, so
    // all 10 are read.
    EXPECT_EQ(Custom_Heap_Fread(large.data(), 65536, 65536, file.get()), 10);
    // A zero or negative size or count reads nothing and leaves the position at 0.
    for (const auto& [size, count] : {std::pair{0, 1}, {1, 0}, {-1, 4}, {4, -1}}) {
        ASSERT_EQ(Custom_Heap_Fseek(file.get(), 0, SEEK_SET), 0);
        EXPECT_EQ(Custom_Heap_Fread(out, size, count, file.get()), 0) << size << " " << count;
        EXPECT_EQ(Custom_Heap_Ftell(file.get()), 0);
    }
    // A null destination or null file reads nothing.
    EXPECT_EQ(Custom_Heap_Fread(nullptr, 1, 1, file.get()), 0);
    EXPECT_EQ(Custom_Heap_Fread(out, 1, 1, nullptr), 0);
}

TEST_F(HeapFile, SeeksStayWithinThePositionRange) {
    File file = open(16);
    ASSERT_EQ(Custom_Heap_Fseek(file.get(), 3, SEEK_SET), 0);
    struct Case {
        int64_t offset;
        int origin;
    };
    // Each refused seek returns 1 and keeps position 3: a negative target, one beyond 32 bits
    // (0x100000005), 3 + 0x7FFFFFFF past INT32_MAX, 3 − 4, sums that would overflow 64 bits, and
    // an unknown origin.
    for (const Case c :
         {Case{-1, SEEK_SET}, Case{0x100000005LL, SEEK_SET}, Case{0x7FFFFFFF, SEEK_CUR},
          Case{-4, SEEK_CUR}, Case{INT64_MAX, SEEK_CUR}, Case{INT64_MIN, SEEK_CUR}, Case{0, 3}}) {
        EXPECT_EQ(Custom_Heap_Fseek(file.get(), c.offset, c.origin), 1) << c.offset;
        EXPECT_EQ(Custom_Heap_Ftell(file.get()), 3) << c.offset;
    }
    // The end is the heap file size, whatever the offset.
    EXPECT_EQ(Custom_Heap_Fseek(file.get(), -4, SEEK_END), 0);
    EXPECT_EQ(Custom_Heap_Ftell(file.get()), 16);
    // -6 from 16 lands on 10.
    EXPECT_EQ(Custom_Heap_Fseek(file.get(), -6, SEEK_CUR), 0);
    EXPECT_EQ(Custom_Heap_Ftell(file.get()), 10);
    // Past the end: allowed, nothing there.
    char out[4] = {};
    EXPECT_EQ(Custom_Heap_Fseek(file.get(), 1000, SEEK_SET), 0);
    EXPECT_EQ(Custom_Heap_Fread(out, 1, 4, file.get()), 0);
    // A write past the end also does nothing and keeps the position at 1000.
    EXPECT_EQ(Custom_Heap_Fwrite("ab", 1, 2, file.get()), 0);
    EXPECT_EQ(Custom_Heap_Ftell(file.get()), 1000);
    // For a null file, seek fails with 1 and tell gives -1.
    EXPECT_EQ(Custom_Heap_Fseek(nullptr, 0, SEEK_SET), 1);
    EXPECT_EQ(Custom_Heap_Ftell(nullptr), -1);
}

// In text mode only SEEK_SET works and Ftell reports -1, yet reads still follow the position:
// after seeking to 5, the byte read is buffer value 5.
TEST_F(HeapFile, TextModeSeeksOnlyFromTheStart) {
    File file = open(16, "r");
    EXPECT_EQ(Custom_Heap_Fseek(file.get(), 1, SEEK_CUR), 1);
    EXPECT_EQ(Custom_Heap_Fseek(file.get(), 0, SEEK_END), 1);
    EXPECT_EQ(Custom_Heap_Fseek(file.get(), 5, SEEK_SET), 0);
    EXPECT_EQ(Custom_Heap_Ftell(file.get()), -1);
    char out = 0;
    EXPECT_EQ(Custom_Heap_Fread(&out, 1, 1, file.get()), 1);
    EXPECT_EQ(out, 5);

    // Reopened binary: position 0, buffer kept.
    EXPECT_EQ(Custom_Heap_Freopen("d", "rb", file.get()), file.get());
    EXPECT_EQ(Custom_Heap_Ftell(file.get()), 0);
    EXPECT_EQ(file->length, 16);
    // A null name, mode or file makes Freopen return null.
    EXPECT_EQ(Custom_Heap_Freopen(nullptr, "rb", file.get()), nullptr);
    EXPECT_EQ(Custom_Heap_Freopen("d", nullptr, file.get()), nullptr);
    EXPECT_EQ(Custom_Heap_Freopen("d", "rb", nullptr), nullptr);
}

// Mode 1 starts the heap file empty, so its size is 0 and Stat fails until bytes are written.
// Afterwards Stat reports a regular file (0x8000) of the written size whatever name is given, with
// the link count, owner and times expected below.
TEST_F(HeapFile, WritesStayInsideTheBufferAndRaiseTheFileSize) {
    File file = open(16, "wb", 1);
    EXPECT_EQ(Get_Heap_File_Size(), 0);
    struct stat record {};
    EXPECT_EQ(Custom_Heap_Stat("d", &record), -1);

    const char data[64] = "0123456789abcdefghijklmnopqrstu";
    // 5 × 2 = 10 bytes are written, and the file size rises to the highest byte written.
    EXPECT_EQ(Custom_Heap_Fwrite(data, 5, 2, file.get()), 10);
    EXPECT_EQ(Get_Heap_File_Size(), 10);
    EXPECT_EQ(memcmp(mBuffer.data(), data, 10), 0);
    ASSERT_EQ(Custom_Heap_Stat("ignored", &record), 0);
    EXPECT_EQ(record.st_mode, 0x8000u);
    EXPECT_EQ(record.st_nlink, 1u);
    EXPECT_EQ(record.st_size, 10);
    EXPECT_EQ(record.st_uid, 0u);
    EXPECT_EQ(record.st_atime, 11);
    EXPECT_EQ(record.st_mtime, 12);
    EXPECT_EQ(record.st_ctime, 10);

    // Cut at the end.
    ASSERT_EQ(Custom_Heap_Fseek(file.get(), 14, SEEK_SET), 0);
    // From 14, only 2 of the 4 bytes fit the 16-byte buffer; the size rises to 16.
    EXPECT_EQ(Custom_Heap_Fwrite(data, 1, 4, file.get()), 2);
    EXPECT_EQ(Get_Heap_File_Size(), 16);
    EXPECT_EQ(Custom_Heap_Ftell(file.get()), 16);
    // Beyond it, or of nothing: no change.
    ASSERT_EQ(Custom_Heap_Fseek(file.get(), 100, SEEK_SET), 0);
    EXPECT_EQ(Custom_Heap_Fwrite(data, 1, 4, file.get()), 0);
    ASSERT_EQ(Custom_Heap_Fseek(file.get(), 2, SEEK_SET), 0);
    EXPECT_EQ(Custom_Heap_Fwrite(data, 0, 4, file.get()), 0);
    EXPECT_EQ(Custom_Heap_Fwrite(data, 4, 0, file.get()), 0);
    EXPECT_EQ(Custom_Heap_Fwrite(nullptr, 1, 4, file.get()), 0);
    // None of the failed writes moved the position from 2.
    EXPECT_EQ(Custom_Heap_Ftell(file.get()), 2);
    EXPECT_EQ(Get_Heap_File_Size(), 16);
    // size × count counted in 64 bits: 16 bytes written, the guard area untouched.
    ASSERT_EQ(Custom_Heap_Fseek(file.get(), 0, SEEK_SET), 0);
    std::vector<char> source(64, 'x');
    // 0x10000 × 0x10000 is 2^32, which a 32-bit product would wrap to 0.
    EXPECT_EQ(Custom_Heap_Fwrite(source.data(), 0x10000, 0x10000, file.get()), 16);
    // Bytes 16 to 31 must still hold their indices from SetUp.
    for (size_t i = 16; i < mBuffer.size(); ++i)
        EXPECT_EQ(mBuffer[i], static_cast<char>(i)) << i;
}

// The end of a file is its size, the bytes written or installed, not the buffer's length.
TEST_F(HeapFile, EndIsTheHeapFileSize) {
    std::array<char, 100> buffer{};
    const char data[30] = {};
    const struct {
        const char* name;
        bool xml;
        int setMode; // 1: an empty file to be written
        int written;
        int64_t end;
    } kCases[] = {{"archive, 30 of 100 written", false, 1, 30, 30},
                  {"archive, nothing written", false, 1, 0, 0},
                  {"archive, 100 installed", false, 0, 0, 100},
                  {"xml, empty file", true, 1, 0, 0},
                  {"xml, 100 installed", true, 0, 0, 100}};
    // XML-side files are closed by hand, since File's deleter closes only archive-side files.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.xml) {
            Tiny_XML_Custom_Heap_Set_Buffer(buffer.data(), 100, c.setMode);
            _custom_heap_file* file = Tiny_XML_Custom_Heap_Fopen("Nothing", "rb");
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(Tiny_XML_Custom_Heap_Fseek(file, 0, SEEK_END), 0);
            EXPECT_EQ(Tiny_XML_Custom_Heap_Ftell(file), c.end);
            Tiny_XML_Custom_Heap_Fclose(file);
            continue;
        }
        Custom_Heap_Set_Buffer(buffer.data(), 100, c.setMode);
        File file(Custom_Heap_Fopen("d", "wb"));
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(Custom_Heap_Fwrite(data, 1, static_cast<unsigned>(c.written), file.get()),
                  c.written);
        EXPECT_EQ(Custom_Heap_Fseek(file.get(), 0, SEEK_END), 0);
        EXPECT_EQ(Custom_Heap_Ftell(file.get()), c.end);
    }
}

// A negative length is taken as 0: the file opens but holds and reads nothing.
TEST_F(HeapFile, NegativeLengthHoldsNothing) {
    File file = open(-5);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->length, 0);
    EXPECT_EQ(Get_Heap_File_Size(), 0);
    char out[4];
    EXPECT_EQ(Custom_Heap_Fread(out, 1, 4, file.get()), 0);
}

// Each open file keeps the buffer installed when it was opened; a newly installed buffer affects
// only files opened after it, so the first file still reads all 16 bytes and the second reads only
// the 4 bytes of `other`.
TEST_F(HeapFile, OpenFilesKeepTheirBuffer) {
    File first = open(16);
    char other[4] = {'w', 'x', 'y', 'z'};
    Custom_Heap_Set_Buffer(other, 4, 0);
    char out[16] = {};
    EXPECT_EQ(Custom_Heap_Fread(out, 1, 16, first.get()), 16);
    EXPECT_EQ(out[15], 15);
    File second(Custom_Heap_Fopen("d", "rb"));
    EXPECT_EQ(Custom_Heap_Fread(out, 1, 16, second.get()), 4);
    EXPECT_EQ(out[0], 'w');
}

// Fgetc gives each byte as 0 to 255 and -1 at the end, so 0xFF is not taken for the end; an empty
// buffer opens and gives -1 at once, without an error.
TEST_F(HeapFile, XmlSideReadsByCharacter) {
    const char bytes[] = {'<', static_cast<char>(0xFF)};
    char empty[1] = {};
    Tiny_XML_Custom_Heap_Set_Buffer(empty, 0, 0);
    _custom_heap_file* file = Tiny_XML_Custom_Heap_Fopen("Nothing", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Tiny_XML_Custom_Heap_Fgetc(file), -1);
    EXPECT_EQ(Tiny_XML_Custom_Heap_Ferror(file), 0);
    EXPECT_EQ(Tiny_XML_Custom_Heap_Fclose(file), 0);

    Tiny_XML_Custom_Heap_Set_Buffer(const_cast<char*>(bytes), 2, 0);
    // The archive side is another buffer.
    Custom_Heap_Set_Buffer(mBuffer.data(), 16, 0);
    // Installing the archive buffer left the XML side's size at 2.
    EXPECT_EQ(Tiny_XML_Get_Heap_File_Size(), 2);
    file = Tiny_XML_Custom_Heap_Fopen("Nothing", "rb");
    EXPECT_EQ(Tiny_XML_Custom_Heap_Fgetc(file), '<');
    EXPECT_EQ(Tiny_XML_Custom_Heap_Fgetc(file), 255);
    EXPECT_EQ(Tiny_XML_Custom_Heap_Fgetc(file), -1);
    EXPECT_EQ(Tiny_XML_Custom_Heap_Ftell(file), 2);
    EXPECT_EQ(Tiny_XML_Custom_Heap_Fseek(file, 0, SEEK_END), 0);
    EXPECT_EQ(Tiny_XML_Custom_Heap_Ftell(file), 2);
    // A negative SEEK_SET fails with 1; seeking to 1 reads the 0xFF byte again.
    EXPECT_EQ(Tiny_XML_Custom_Heap_Fseek(file, -1, SEEK_SET), 1);
    EXPECT_EQ(Tiny_XML_Custom_Heap_Fseek(file, 1, SEEK_SET), 0);
    EXPECT_EQ(Tiny_XML_Custom_Heap_Fgetc(file), 255);
    EXPECT_EQ(Tiny_XML_Custom_Heap_Fclose(file), 0);
    // For a null file, Ferror reports 1, while Ftell and Fgetc give -1.
    EXPECT_EQ(Tiny_XML_Custom_Heap_Ferror(nullptr), 1);
    EXPECT_EQ(Tiny_XML_Custom_Heap_Ftell(nullptr), -1);
    EXPECT_EQ(Tiny_XML_Custom_Heap_Fgetc(nullptr), -1);
}

} // namespace
