// The JEDEC parser on files written as text: settings, rows in the data files, checksums, field
// errors, and the data files' life.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "cpld/cpld_commands.h"
#include "cpld/jedec_parser.h"
#include "cpld_test_support.h"
#include "cvtest/child.h"
#include "cvtest/fake_serial_line.h"
#include "low_level_access.h"

namespace qz2test {
namespace {

// Path of the JEDEC text under the test root; each parse() rewrites it.
constexpr char kJedec[] = "/data/cpld.jed";
// Data file where NVCM0 rows land. Its presence after release() shows whether the record's files
// were removed.
constexpr char kNvcm0[] = "/data/cpld/NVCM0_Data.bin";

class JedecParse : public UpdaterTest {
  protected:
    // The parser's data file directory is set before any parse, so the NVCM0, NVCM1 and EBR files
    // are made under /data/cpld.
    JedecParse() {
        root.makeDir("/data/cpld");
        parserJedecFileSetup(root.path("/data/cpld").c_str());
    }
    ~JedecParse() override { release(); }

    // Parses `text` into a fresh record, kept (with its files) until release().
    int parse(const std::string& text) {
        // The previous record is released first, so its data files are gone before the next run,
        // and noDataFiles() reflects only this run.
        release();
        root.write(kJedec, text);
        // calloc gives an all-zero record before initParserData fills it. The entry point returns
        // 0 on success, -12 for a transmission checksum mismatch, -13 for a field or fuse checksum
        // error, and -2 when the file can't be opened.
        record = static_cast<jedecFields*>(calloc(1, sizeof(jedecFields)));
        initParserData(record);
        return ispJededcParserEntryPoint(root.path(kJedec).c_str(), record);
    }
    void release() {
        // Hands the record to releaseParserData. The tests below show that this removes the data
        // files the run made.
        releaseParserData(record);
        record = nullptr;
    }
    Bytes fileBytes(const char* devicePath) const {
        const std::string text = root.read(devicePath);
        return Bytes(text.begin(), text.end());
    }
    bool noDataFiles() const {
        return !root.exists(kNvcm0) && !root.exists("/data/cpld/NVCM1_Data.bin") &&
               !root.exists("/data/cpld/EBR_Data.bin");
    }

    // The record of the last parse(); it stays until the next parse() or the destructor.
    jedecFields* record = nullptr;
};

// Concatenates 16-byte fuse rows into the bytes expected in a data file.
Bytes joined(std::initializer_list<Bytes> rows) {
    Bytes all;
    for (const Bytes& row : rows)
        all.insert(all.end(), row.begin(), row.end());
    return all;
}

TEST_F(JedecParse, GoodFileGivesSettingsAndRows) {
    ASSERT_EQ(0, parse(goodJedec()));
    EXPECT_EQ(512u, record->fuseCount);
    EXPECT_EQ(512u, record->fusesRead);
    EXPECT_EQ(3, record->fuseCountDigits);
    EXPECT_EQ(32u, record->pinCount);
    EXPECT_EQ(0, record->securitySetting);
    EXPECT_EQ(0x2EE1, record->computedFuseChecksum);
    EXPECT_EQ(0x935B, record->computedTransmissionChecksum);
    EXPECT_EQ((Bytes{0x12, 0x34, 0x56, 0x78}), Bytes(record->userCode, record->userCode + 4));
    // The first byte comes from the last 8 characters.
    EXPECT_EQ((Bytes{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}),
              Bytes(record->featureRow, record->featureRow + 8));
    EXPECT_EQ((Bytes{0x80, 0x03}), Bytes(record->featureBits, record->featureBits + 2));
    // Lengths count fuses: two 16-byte rows are 2 × 128 = 256 fuses.
    EXPECT_EQ(256u, record->nvcm0Length);
    EXPECT_EQ(0u, record->nvcm1Length);

    // "10000000" is 0x80 in the file; rows after " END CONFIG DATA" are not stored.
    EXPECT_EQ(joined({kRowA, kRowB}), fileBytes(kNvcm0));
    struct stat st {};
    ASSERT_EQ(0, stat(root.path(kNvcm0).c_str(), &st));
    // Data files are created with mode 0600.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_FALSE(root.exists("/data/cpld/NVCM1_Data.bin"));

    // Releasing the record removes the NVCM0 file. The good file logs nothing.
    release();
    EXPECT_TRUE(noDataFiles());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(JedecParse, BadFilesAreReadToTheEndAndLeaveNoFile) {
    // Drops the first character of one fuse line, leaving 127 digits before its CR LF.
    const std::string line127 = fuseLine(kRowA).substr(1);
    const struct {
        const char* name;
        std::string text;
        int result;
    } cases[] = {
            {"wrong transmission checksum", jedecText(goodFields(), "2EE1", "935A"), -12},
            {"lower-case transmission digits", jedecText(goodFields(), "2EE1", "935b"), 0},
            {"no ETX", "\x02*\r\n" + goodFields() + "C2EE1*\r\n", -12},
            {"wrong fuse checksum", jedecText(goodFields(), "2EE2", "935C"), -13},
            {"fuse checksum of five characters", jedecText(goodFields(), "2EE1X", "93B3"), 0},
            {"fuse checksum of six characters", jedecText(goodFields(), "2EE1XY", "940C"), -13},
            // Each of these would answer -12 (transmission checksum 0000) but for its fault.
            {"fuse line of 127 characters",
             jedecText("QF000*\r\nL000\r\n" + line127 + "*\r\n", "0000", "0000"), -13},
            {"security 4", jedecText(goodFields('4'), "2EE1", "0000"), -13},
            {"Q and another letter", jedecText(goodFields() + "QX12*\r\n", "2EE1", "0000"), -13},
            {"U without its note", jedecText(goodFields() + "UH12345678*\r\n", "2EE1", "0000"),
             -13},
            {"address below the first",
             jedecText("QF000*\r\nL128\r\n*\r\nL000\r\n*\r\n", "0000", "0000"), -13},
            {"address off a byte",
             jedecText("QF000*\r\nL000\r\n*\r\nL012\r\n*\r\n", "0000", "0000"), -13},
            {"addresses in order",
             jedecText("QF000*\r\nL000\r\n*\r\nL016\r\n*\r\n", "0000", "0000"), -12},
            {"terminator without a field", jedecText(goodFields() + "*\r\n", "2EE1", "0000"), -13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, parse(c.text));
        // Texts with ETX are read to the end, so the four characters before the final CR LF must
        // be in the record, even when the run failed earlier.
        if (c.text.find('\x03') != std::string::npos) { // read to the end
            const std::string tail = c.text.substr(c.text.size() - 6, 4);
            EXPECT_EQ(tail, std::string(record->transmissionChecksumText, 4));
        }
        release();
        EXPECT_TRUE(noDataFiles());
    }
    // The 'H' of the "UH12345678" case is logged as an unknown character.
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kTag, "\n unknown char H"));
}

TEST_F(JedecParse, BoundsAndFieldShapes) {
    // Every text ends in the transmission checksum 0000: -12 means no field error.
    const auto withNote = [](const std::string& designNote, const std::string& fields) {
        // Transmission checksum 0000 never matches here, so -12 means every field was accepted and
        // -13 means a field was refused.
        return "\x02" + designNote + "*\r\n" + fields + "\x03" + "0000\r\n";
    };
    const auto tail = [](const std::string& fields) {
        return jedecText(goodFields() + fields, "2EE1", "0000");
    };
    const std::string rowsAB = "L000\r\n" + fuseLine(kRowA) + fuseLine(kRowB) + "*\r\n";
    const std::string lineA = fuseLine(kRowA); // fuse checksum 07F9
    const std::string zeroLine = fuseLine(Bytes(16, 0x00));
    Bytes one(16, 0x00);
    one[0] = 0x80;
    // Only the first fuse of the line is set, so its fuse checksum is 0001.
    const std::string lineOne = fuseLine(one); // fuse checksum 0001
    // An NVCM0 field at 0, then one at `address` holding `lines` (none or the zero line).
    const auto far = [](const std::string& address, const std::string& lines) {
        const std::string count = lines.empty() ? "0000000" : "0000128";
        return jedecText(
                "QF" + count + "*\r\nL0000000\r\n*\r\nL" + address + "\r\n" + lines + "*\r\n",
                "0000", "0000");
    };
    const struct {
        const char* name;
        std::string text;
        int result;
    } cases[] = {
            {"fuse count equal to the fuses read", jedecText("QF256*\r\n" + rowsAB, "0FF1", "0000"),
             -12},
            {"fuse count above the fuses read", jedecText("QF384*\r\n" + rowsAB, "0FF1", "0000"),
             -13},
            {"design note of 128", withNote(std::string(128, 'd'), ""), -12},
            {"design note of 129", withNote(std::string(129, 'd'), ""), -13},
            {"note of 127", tail("NOTE" + std::string(127, 'n') + "*\r\n"), -12},
            {"note of 128", tail("NOTE" + std::string(128, 'n') + "*\r\n"), -13},
            {"QP of 127 digits", tail("QP" + std::string(127, '9') + "*\r\n"), -13},
            {"QP of 128 digits dropped", tail("QP" + std::string(128, '9') + "*\r\n"), -12},
            {"QF of 128 digits dropped", tail("QF" + std::string(128, '0') + "*\r\n"), -12},
            {"CR after N", tail("N\r\n\r\n"), -13},
            {"LF after N", tail("N\n\r\n\r\n"), -13},
            {"N of another kind", tail("NXYZ\r\n"), -12},
            {"address without CR LF", jedecText("QF000*\r\nL000*\r\n", "0000", "0000"), -13},
            {"address with CR alone", jedecText("QF000*\r\nL00\r*\r\n", "0000", "0000"), -13},
            {"short address with CR LF", jedecText("QF000*\r\nL00\r\n*\r\n", "0000", "0000"), -12},
            {"default state 1", tail("F1*\r\n"), -12},
            {"default state 2", tail("F2*\r\n"), -13},
            {"fuse line with CR LF",
             jedecText("QF128*\r\nL000\r\n" + lineA + "*\r\n", "07F9", "0000"), -12},
            {"fuse line ended by *",
             jedecText("QF128*\r\nL000\r\n" + lineA.substr(0, 128) + "*\r\n", "07F9", "0000"), -13},
            // Placement in the data file ends at 1 MiB (address 8 × 2^20 from the first).
            {"address below 1 MiB", far("8388600", ""), -12},
            {"address at 1 MiB", far("8388608", ""), -13},
            {"line ending at 1 MiB", far("8388480", zeroLine), -12},
            {"line running past 1 MiB", far("8388488", zeroLine), -13},
            {"address of 2^32 - 1",
             jedecText("QF0000000000*\r\nL4294967295\r\n*\r\n", "0000", "0000"), -12},
            {"address of 2^32", jedecText("QF0000000000*\r\nL4294967296\r\n*\r\n", "0000", "0000"),
             -13},
            {"address longer than QF", jedecText("QF000*\r\nL0000\r\n*\r\n", "0000", "0000"), -13},
            {"user code with G", tail("NOTE User Electronic Signature Data*\r\nUH1234567G*\r\n"),
             -13},
            {"QF with a letter", tail("QF5X12*\r\n"), -13},
            {"QP with a letter", tail("QP3X2*\r\n"), -13},
            // A non-hexadecimal character of "C" zeroes itself and the digits before it.
            {"fuse checksum GFF1", jedecText("QF256*\r\n" + rowsAB, "GFF1", "0000"), -12},
            {"fuse checksum 1G10", jedecText("QF256*\r\n" + rowsAB, "1G10", "0000"), -13},
            {"fuse checksum 5G01",
             jedecText("QF128*\r\nL000\r\n" + lineOne + "*\r\n", "5G01", "0000"), -12},
            {"fuse checksum G01X",
             jedecText("QF128*\r\nL000\r\n" + lineOne + "*\r\n", "G01X", "0000"), -13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, parse(c.text));
        // Only the -12 cases built on goodFields() are checked. A dropped 128-digit QP or QF value
        // leaves the head's 512 and 32 in place.
        if (c.result == -12 && c.text.find("\r\nQF512*") != std::string::npos) {
            // The values dropped leave the settings of the file's head.
            EXPECT_EQ(512u, record->fuseCount);
            EXPECT_EQ(32u, record->pinCount);
        }
    }
}

TEST_F(JedecParse, ErrorOfOneRunDoesNotReachTheNext) {
    // Security setting 4 fails the run with -13. The next run on a good file still answers 0, so
    // no error state carries over.
    EXPECT_EQ(-13, parse(jedecText(goodFields('4'), "2EE1", "935F")));
    EXPECT_EQ(0, parse(goodJedec()));
}

TEST_F(JedecParse, FieldsOfOneSectionShareItsFile) {
    // Default state 1: the row between the two fields reads FF.
    const std::string fields = "QP32*\r\nQF384*\r\nG0*\r\nF1*\r\nL000\r\n" + fuseLine(kRowA) +
                               "*\r\nL256\r\n" + fuseLine(kRowB) +
                               "*\r\nNOTE END CONFIG DATA*\r\nL384\r\n" + fuseLine(kRowC) + "*\r\n";
    ASSERT_EQ(0, parse(jedecText(fields, "1FE1", "5861")));
    EXPECT_EQ(joined({kRowA, Bytes(16, 0xFF), kRowB}), fileBytes(kNvcm0));
    EXPECT_EQ(384u, record->nvcm0Length);
}

// After END CONFIG DATA and TAG DATA, rows go to the NVCM1 file. The EBR_INIT and SED_CRC notes
// that follow do not move them, so no EBR file is made.
TEST_F(JedecParse, SectionsGoToTheirFiles) {
    const std::string fields = "QF512*\r\nL000\r\n" + fuseLine(kRowA) +
                               "*\r\nNOTE END CONFIG DATA*\r\nNOTE TAG DATA*\r\nL128\r\n" +
                               fuseLine(kRowB) + "*\r\nNOTE EBR_INIT DATA*\r\nL256\r\n" +
                               fuseLine(kRowC) + "*\r\nNOTE SED_CRC*\r\nL384\r\n" +
                               fuseLine(kRowD) + "*\r\n";
    // No " END CONFIG DATA" before an address: the NVCM0 length stays 0.
    ASSERT_EQ(-12, parse(jedecText(fields, "2EE1", "0000")));
    EXPECT_EQ(kRowA, fileBytes(kNvcm0));
    // The NVCM1 section stays on through the EBR and SED_CRC notes.
    EXPECT_EQ(joined({kRowB, kRowC, kRowD}), fileBytes("/data/cpld/NVCM1_Data.bin"));
    EXPECT_FALSE(root.exists("/data/cpld/EBR_Data.bin"));
    EXPECT_EQ(1, record->inSedCrc);
    EXPECT_EQ(0u, record->nvcm0Length);
}

TEST_F(JedecParse, EmptyDirectoryMeansTheDeviceRoot) {
    parserJedecFileSetup("");
    ASSERT_EQ(0, parse(goodJedec()));
    // With an empty directory, data files are made at the root of the device path, and the record
    // keeps the full path.
    EXPECT_EQ(root.path("/NVCM0_Data.bin"), record->paths[kNvcm0File]);
    EXPECT_EQ(joined({kRowA, kRowB}), fileBytes("/NVCM0_Data.bin"));
    release();
    EXPECT_FALSE(root.exists("/NVCM0_Data.bin"));
}

// A link planted at the NVCM0 path makes the run fail with -13, and the file it points to keeps
// its text.
TEST_F(JedecParse, DataFileIsNeverALink) {
    root.write("/data/elsewhere", "keep");
    ASSERT_EQ(0, symlink(root.path("/data/elsewhere").c_str(), root.path(kNvcm0).c_str()));
    EXPECT_EQ(-13, parse(goodJedec()));
    EXPECT_EQ("keep", root.read("/data/elsewhere"));
}

// The JEDEC file of the test below, and whether its descriptor was close-on-exec when the parser
// logged (-1: not open then).
std::string gOpenJedec;
// Starts at -2 so that a value still at -2 shows the logger never ran.
int gJedecCloseOnExec = -2;
// Runs inside the parser's log call, while the JEDEC file is still open.
void checkJedecDescriptor(const __android_logger_data*, const char*) {
    gJedecCloseOnExec = closeOnExec(gOpenJedec);
}

TEST_F(JedecParse, FileIsOpenedCloseOnExec) {
    // An unknown character makes the parser log while the file is open.
    gOpenJedec = root.path(kJedec);
    // The logger is not set back afterwards, so later log output in this process goes through this
    // function.
    __android_log_set_logger(&checkJedecDescriptor);
    // The 'Z' is an unknown character, so the parser logs while the file is still open.
    parse(jedecText(goodFields() + "Z", "2EE1", "0000"));
    EXPECT_EQ(1, gJedecCloseOnExec);
}

TEST_F(JedecParse, DataFilesAreCreatedCloseOnExec) {
    // A second field after TAG DATA goes to NVCM1, and one after EBR_INIT DATA goes to EBR. Both
    // runs answer -12, since the fuse checksum 0FF1 matches but the transmission checksum 0000
    // does not.
    const std::string nvcm1 = "QF256*\r\nL000\r\n" + fuseLine(kRowA) +
                              "*\r\nNOTE END CONFIG DATA*\r\nNOTE TAG DATA*\r\nL128\r\n" +
                              fuseLine(kRowB) + "*\r\n";
    const std::string ebr = "QF256*\r\nL000\r\n" + fuseLine(kRowA) +
                            "*\r\nNOTE END CONFIG DATA*\r\nNOTE EBR_INIT DATA*\r\nL128\r\n" +
                            fuseLine(kRowB) + "*\r\n";
    const struct {
        std::string fields;
        int second; // the file of the second field
    } cases[] = {{nvcm1, kNvcm1File}, {ebr, kEbrFile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        ASSERT_EQ(-12, parse(jedecText(c.fields, "0FF1", "0000")));
        // The record holds them open until release.
        EXPECT_EQ(1, closeOnExec(record->paths[kNvcm0File]));
        EXPECT_EQ(1, closeOnExec(record->paths[c.second]));
    }
}

// A fake serial line stands at /dev/ttyS1. Opening it as the update file must raise "can't open
// input file" (the lambda maps that exact text to 1, and anything else, including no error, to 0).
// As a JEDEC file it must answer -2.
TEST_F(JedecParse, CallerNamedTerminalIsRefusedAndNeverControlling) {
    // Refused as any other file that is not a regular one.
    const cvtest::FakeSerialLine line(root, "/dev/ttyS1");
    const std::string tty = root.path("/dev/ttyS1");
    record = static_cast<jedecFields*>(calloc(1, sizeof(jedecFields)));
    initParserData(record);
    const struct {
        const char* name;
        std::function<int()> open;
        int refused;
    } cases[] = {
            {"update file",
             [&] {
                 QZ2::LowLevelAccess access;
                 try {
                     access.SetUpdateFile(tty.c_str());
                 } catch (const std::runtime_error& e) {
                     return strcmp(e.what(), "can't open input file") == 0 ? 1 : 0;
                 }
                 return 0;
             },
             1},
            {"JEDEC file", [&] { return ispJededcParserEntryPoint(tty.c_str(), record); }, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each open is first checked for whether it takes a controlling terminal, then run again
        // for its result.
        EXPECT_FALSE(cvtest::takesControllingTerminal([&] { c.open(); }));
        EXPECT_EQ(c.refused, c.open());
    }
}

TEST_F(JedecParse, MissingFile) {
    record = static_cast<jedecFields*>(calloc(1, sizeof(jedecFields)));
    initParserData(record);
    EXPECT_EQ(-2, ispJededcParserEntryPoint(root.path("/data/none.jed").c_str(), record));
}

TEST_F(JedecParse, LogFileOfARunIsCreatedEmptyInTheCurrentDirectory) {
    // The name holds a literal backslash, so the log is a single file in the current directory.
    constexpr char kLog[] = "/.\\logXpldParser.log";
    ASSERT_EQ(0, chdir(root.dir().c_str()));
    const std::string missing = root.path("/data/none.jed");
    // Even with a missing JEDEC file, a run with logging on creates the log with mode 0600. A
    // second run empties the "old" text.
    EXPECT_FALSE(parserJedecFileProgram(nullptr, nullptr, missing.c_str(), true));
    struct stat st {};
    ASSERT_EQ(0, stat(root.path(kLog).c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    root.write(kLog, "old");
    EXPECT_FALSE(parserJedecFileProgram(nullptr, nullptr, missing.c_str(), true));
    EXPECT_EQ("", root.read(kLog));
    ASSERT_EQ(1, openLogFile());
    EXPECT_EQ(1, closeOnExec(root.path(kLog)));
    closeLogFile();
    // After closeLogFile, the log is no longer open in this process.
    EXPECT_EQ(-1, closeOnExec(root.path(kLog)));
}

TEST(JedecTexts, DirectoryKeepsAtMost199Characters) {
    parserJedecFileSetup(std::string(300, 'd').c_str());
    // A 300-character directory is kept to its first 199 characters.
    EXPECT_EQ(std::string(199, 'd'), getBinsPath());
}

TEST(JedecTexts, ErrorTextsOfTheResultCodes) {
    const struct {
        short code;
        const char* text;
    } cases[] = {
            {-1, "VERIFY FAIL"},
            {-2, "CANNOT FIND ALGO FILE: a.jed"},
            {-3, "CANNOT FIND DATA FILE: b.jed"},
            {-4, "WRONG FILE TYPE/VERSION"},
            {-5, "ALGO FILE ERROR"},
            {-6, "DATA FILE ERROR"},
            {-7, "OUT OF MEMORY"},
            {-8, "UNKNOWN ERROR"},
            {-9, "CANNOT FIND LOG FILE: a.jed"},
            {-101, "UNKNOWN ERROR"},
    };
    for (const auto& c : cases) {
        char text[256];
        error_handlerJededcParser(c.code, text, "a.jed", "b.jed");
        EXPECT_STREQ(c.text, text) << c.code;
    }
    // The sentinel at index 256 shows the writer stays within 256 bytes. A 400-character name is
    // cut to 255 characters plus the terminator.
    char text[257];
    text[256] = 'x';
    error_handlerJededcParser(-2, text, std::string(400, 'n').c_str(), nullptr);
    EXPECT_EQ(255u, strlen(text));
    EXPECT_EQ('x', text[256]);
}

} // namespace
} // namespace qz2test
