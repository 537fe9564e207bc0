// The programming sequence on the fake engine's CPLD: steps, rows, faults and result codes.
#include <stdlib.h>
#include <string.h>

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

#include "cpld/cpld_commands.h"
#include "cpld_test_support.h"
#include "cv/fake_device.h"
#include "update_sessions.h"

namespace qz2test {
namespace {

using cvtest::FakeImagerEngine;

// Every opcode a good run sends when the CPLD is never busy, for a two-row NVCM0 file.
const Bytes kGoodRun = {0xE0, 0xC6, 0x0E, 0xF0, 0xC6, 0x3C, 0x0E, 0xF0, 0x3C,
                        0x46, 0x70, 0xF0, 0x70, 0xF0, 0xC2, 0x3C, 0xC0, 0x3C,
                        0x46, 0x73, 0x73, 0x3C, 0x5E, 0x3C, 0x26};

// Fixture for programXcpldDevice runs. It installs a fake imager engine with a CPLD model, points
// global_wa at a LowLevelAccess, creates /data/cpld under the test root, and builds a parser
// record with user code 12 34 56 78.
class Programming : public UpdaterTest {
  protected:
    Programming() {
        global_wa = &access;
        root.makeDir("/data/cpld");
        // The record is zero-filled by calloc before initParserData, so any field that neither
        // initParserData nor the test sets starts at zero.
        record = static_cast<jedecFields*>(calloc(1, sizeof(jedecFields)));
        initParserData(record);
        memcpy(record->userCode, "\x12\x34\x56\x78", 4);
    }
    ~Programming() override {
        releaseParserData(record);
        global_wa = nullptr;
    }

    // A data file of the record, as the parser leaves it.
    void dataFile(int which, const Bytes& bytes) {
        // Writes the bytes to the file name the parser would use, stores its path in the record
        // and leaves an open stream on it, as the parser does. Mode "abe" opens the file for
        // appending in binary with close-on-exec ('e'). NVCM0's length is counted in bits, so 32
        // bytes give 256.
        const std::string name =
                which == kNvcm0File ? "/data/cpld/NVCM0_Data.bin" : "/data/cpld/NVCM1_Data.bin";
        root.write(name, std::string(bytes.begin(), bytes.end()));
        snprintf(record->paths[which], sizeof(record->paths[which]), "%s", root.path(name).c_str());
        record->files[which] = fopen(record->paths[which], "abe");
        if (which == kNvcm0File) record->nvcm0Length = static_cast<uint32_t>(bytes.size() * 8);
    }
    Bytes opcodes() const { return bridgeOpcodes(engine->messages()); }
    // The reply length of every verification read (LSC_READ_INCR_NV).
    Bytes verifyReplyLengths() const {
        Bytes lengths;
        for (const Bytes& w : writes(engine->messages())) {
            // w[2] is the frame's reply length and w[3] its opcode, so a whole-row verify records
            // 16 and a 4-byte part row records 4.
            if (w[0] == 0x53 && w[3] == 0x73) lengths.push_back(w[2]);
        }
        return lengths;
    }
    static int count(const Bytes& opcodes, uint8_t opcode) {
        return static_cast<int>(std::count(opcodes.begin(), opcodes.end(), opcode));
    }

    std::shared_ptr<FakeImagerEngine> engine = FakeImagerEngine::install();
    QZ2::LowLevelAccess access;
    jedecFields* record = nullptr;
};

// Rows A then B make 32 bytes, the two-row NVCM0 file most tests use.
Bytes rowsAB() {
    Bytes all = kRowA;
    all.insert(all.end(), kRowB.begin(), kRowB.end());
    return all;
}

TEST_F(Programming, GoodRunProgramsVerifiesAndDisconnects) {
    dataFile(kNvcm0File, rowsAB());
    const uint64_t began = cv_clock_now_ns();
    EXPECT_EQ(0, programXcpldDevice(record));
    EXPECT_EQ(kGoodRun, opcodes());
    const std::vector<Bytes> w = writes(engine->messages());
    EXPECT_EQ((Bytes{0xFA, 0x01, 0x05}), w.front());
    EXPECT_EQ((Bytes{0xFA, 0x00, 0x06}), w.back());
    // Erases 01 then 0C; the first enable 01 00, the second 08 00.
    const std::vector<Bytes> commands = bridgeCommands(engine->messages());
    EXPECT_EQ((Bytes{0xC6, 0x01, 0x00}), commands[1]);
    EXPECT_EQ((Bytes{0x0E, 0x01, 0x00, 0x00}), commands[2]);
    EXPECT_EQ((Bytes{0xC6, 0x08, 0x00}), commands[4]);
    EXPECT_EQ((Bytes{0x0E, 0x0C, 0x00, 0x00}), commands[6]);
    EXPECT_EQ((Bytes{0x73, 0x00, 0x00, 0x01}), commands[19]);

    // The model ends holding both rows and the user code, with its done flag set. The final FA 00
    // 06 has switched it off.
    EXPECT_EQ(rowsAB(), engine->cpld().rows(0));
    EXPECT_EQ((std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0x78}), engine->cpld().userCode());
    EXPECT_TRUE(engine->cpld().done());
    EXPECT_FALSE(engine->cpld().enabled());
    EXPECT_EQ(0, engine->cpld().refused());
    // 10 ms after each enable, the user code and the address; 200 ms after the disable.
    EXPECT_EQ(240000000u, cv_clock_now_ns() - began);
}

// A second ID, 61 2B 30 43, is accepted after the first comparison fails, so two E0 reads go out
// and the run still succeeds. An all-zero ID fails both reads, and the run returns -101 before any
// erase, leaving the rows from the first run in place.
TEST_F(Programming, IdentificationCodes) {
    dataFile(kNvcm0File, rowsAB());
    engine->cpld().setIdCode({0x61, 0x2B, 0x30, 0x43});
    EXPECT_EQ(0, programXcpldDevice(record));
    EXPECT_EQ(2, count(opcodes(), 0xE0));

    engine->clearMessages();
    engine->cpld().setIdCode({0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(-101, programXcpldDevice(record));
    EXPECT_EQ((Bytes{0xE0, 0xE0}), opcodes());
    EXPECT_EQ(rowsAB(), engine->cpld().rows(0)); // untouched
}

// A 20-byte file is one whole row plus a 4-byte part row (nvcm0Length of 160 bits). The part row
// goes out as 16 bytes: its 4 new bytes followed by bytes 4 to 15 still held from row A, which is
// what the expected rows are built from. Only the verify read is cut to 4 bytes.
TEST_F(Programming, TwentyByteFileEndsWithAPartRow) {
    Bytes file = kRowA;
    file.insert(file.end(), {0xA1, 0xA2, 0xA3, 0xA4});
    dataFile(kNvcm0File, file);
    EXPECT_EQ(0, programXcpldDevice(record));
    Bytes last = {0xA1, 0xA2, 0xA3, 0xA4};
    last.insert(last.end(), kRowA.begin() + 4, kRowA.end());
    Bytes rows = kRowA;
    rows.insert(rows.end(), last.begin(), last.end());
    EXPECT_EQ(rows, engine->cpld().rows(0));
    // The verification reads 16 bytes, then the last 4.
    EXPECT_EQ((Bytes{16, 4}), verifyReplyLengths());
}

TEST_F(Programming, LastPartRowIsVerifiedAndTheNextVerificationReadsWholeRows) {
    Bytes file = kRowA;
    file.insert(file.end(), {0xA1, 0xA2, 0xA3, 0xA4});
    dataFile(kNvcm0File, file);
    // Byte 17 (A2) has bit 0x02 stuck, so the 4-byte verify of the part row fails and the run
    // returns -105. A later verify in the same process, of a 32-byte file with type 0, must read
    // whole 16-byte rows again, so the shortened length is not carried into the next call.
    engine->cpld().stickBits(17, 0x02); // A2 is kept as A0
    EXPECT_EQ(-105, programXcpldDevice(record));
    EXPECT_EQ((Bytes{16, 4}), verifyReplyLengths());

    // A second verification in the process, of two whole rows.
    engine->clearMessages();
    const Bytes programmed = engine->cpld().rows(0);
    ASSERT_EQ(32u, programmed.size());
    root.write("/data/cpld/rows.bin", std::string(programmed.begin(), programmed.end()));
    const std::unique_ptr<FILE, int (*)(FILE*)> in(
            fopen(root.path("/data/cpld/rows.bin").c_str(), "rb"), fclose);
    EXPECT_EQ(1, verifyNvcm_fileBinData(in.get(), 0));
    EXPECT_EQ((Bytes{16, 16}), verifyReplyLengths());
}

TEST_F(Programming, SecurityCommandsOnlyForSettingOne) {
    dataFile(kNvcm0File, rowsAB());
    // Setting 1 runs last, so the security flags checked at the end come from it. Settings 0, 2
    // and 3 send exactly the good run, while setting 1 adds CE and CF before the final 26.
    for (uint8_t setting : {0, 2, 3, 1}) {
        SCOPED_TRACE(static_cast<int>(setting));
        engine->clearMessages();
        record->securitySetting = setting;
        EXPECT_EQ(0, programXcpldDevice(record));
        const Bytes sent = opcodes();
        const auto ce = std::find(sent.begin(), sent.end(), 0xCE);
        if (setting == 1) {
            ASSERT_NE(sent.end(), ce);
            EXPECT_EQ(0xCF, ce[1]);
            EXPECT_EQ(0x26, ce[2]);
        } else {
            EXPECT_EQ(kGoodRun, sent);
        }
    }
    EXPECT_TRUE(engine->cpld().security());
    EXPECT_TRUE(engine->cpld().securityPlus());
}

// nvcm1Length stays 0, so the NVCM1 file is never read and the model's second array stays empty.
TEST_F(Programming, Nvcm1FileWithoutLengthIsUntouched) {
    dataFile(kNvcm0File, rowsAB());
    dataFile(kNvcm1File, kRowC);
    EXPECT_EQ(0, programXcpldDevice(record));
    EXPECT_EQ(kGoodRun, opcodes());
    EXPECT_TRUE(engine->cpld().rows(1).empty());
}

// Passes every transfer on to the engine; before each bridge frame that programs or verifies a
// row, notes the close-on-exec flags of the descriptors open on both data files.
class RowWatch : public cv::FakeDevice {
  public:
    struct Seen {
        uint8_t opcode;
        std::vector<int> nvcm0, nvcm1;
    };
    RowWatch(std::shared_ptr<FakeImagerEngine> engine, const jedecFields* record)
        : mEngine(std::move(engine)), mRecord(record) {}
    int ioctl(unsigned long request, void* arg) override {
        const auto* transfer = static_cast<const i2c_rdwr_ioctl_data*>(arg);
        // The check m.len > 3 makes sure buf[3], the opcode byte, exists before it is read.
        if (request == I2C_RDWR && transfer != nullptr && transfer->nmsgs == 1) {
            const i2c_msg& m = transfer->msgs[0];
            if ((m.flags & I2C_M_RD) == 0 && m.len > 3 && m.buf[0] == 0x53 &&
                (m.buf[3] == 0x70 || m.buf[3] == 0x73)) {
                seen.push_back({m.buf[3], closeOnExecFlags(mRecord->paths[kNvcm0File]),
                                closeOnExecFlags(mRecord->paths[kNvcm1File])});
            }
        }
        // Every request, inspected or not, is forwarded, so the run behaves exactly as it would on
        // the bare engine.
        return mEngine->ioctl(request, arg);
    }
    std::vector<Seen> seen;

  private:
    std::shared_ptr<FakeImagerEngine> mEngine;
    const jedecFields* mRecord;
};

// Both files get rows, and nvcm1Length of 256 bits makes both arrays programmed. The watch takes
// over the engine's device node for the run. A flag pattern of {1,1} on one file and {1} on the
// other marks which file's rows are going out; any other pattern counts as -1. Repeated opcode and
// file pairs are collapsed, so the expected four phases show NVCM0 programmed and verified, then
// NVCM1, each through its reopened close-on-exec descriptor.
TEST_F(Programming, DataFilesAreReopenedCloseOnExec) {
    dataFile(kNvcm0File, rowsAB());
    dataFile(kNvcm1File, rowsAB());
    record->nvcm1Length = 256;
    const auto watch = std::make_shared<RowWatch>(engine, record);
    cv::unregisterFakeDevice("/dev/zevo_vaz");
    cv::registerFakeDevice("/dev/zevo_vaz", watch);
    // The result is not checked; only the flags seen along the way matter here.
    programXcpldDevice(record);
    cv::unregisterFakeDevice("/dev/zevo_vaz");
    // Each file is held by the record and, while its rows go out, by its reopened stream.
    const std::vector<int> reopened = {1, 1};
    const std::vector<int> held = {1};
    std::vector<std::pair<uint8_t, int>> phases; // opcode, file reopened
    for (const RowWatch::Seen& s : watch->seen) {
        const int file = s.nvcm0 == reopened && s.nvcm1 == held   ? 0
                         : s.nvcm0 == held && s.nvcm1 == reopened ? 1
                                                                  : -1;
        if (phases.empty() || phases.back() != std::make_pair(s.opcode, file)) {
            phases.emplace_back(s.opcode, file);
        }
    }
    EXPECT_EQ((std::vector<std::pair<uint8_t, int>>{{0x70, 0}, {0x73, 0}, {0x70, 1}, {0x73, 1}}),
              phases);
}

TEST_F(Programming, NoNvcm0LengthProgramsNoRows) {
    dataFile(kNvcm0File, rowsAB());
    // With nvcm0Length at 0 the file is present, yet no row is programmed or verified, and the run
    // still returns 0.
    record->nvcm0Length = 0;
    EXPECT_EQ(0, programXcpldDevice(record));
    EXPECT_EQ(0, count(opcodes(), 0x70));
    EXPECT_EQ(0, count(opcodes(), 0x73));
}

TEST_F(Programming, BusyCpldIsPolledUntilReady) {
    dataFile(kNvcm0File, rowsAB());
    // With setBusyPolls(3), each of the four busy checks (two erases, two rows) takes 4 polls, 16
    // F0 in all. The 273 ms are the good run's 240 ms plus 3 × 1 ms plus 3 × 10 ms.
    engine->cpld().setBusyPolls(3);
    const uint64_t began = cv_clock_now_ns();
    EXPECT_EQ(0, programXcpldDevice(record));
    EXPECT_EQ(4 * 4, count(opcodes(), 0xF0)); // two erases and two rows
    // 3 busy polls 1 ms apart, then 3 polls 10 ms apart; rows are polled without pause.
    EXPECT_EQ(273000000u, cv_clock_now_ns() - began);
}

TEST_F(Programming, CpldThatStaysBusy) {
    dataFile(kNvcm0File, rowsAB());
    // With the model busy forever, the first erase polls 1501 times at 1 ms each. The run then
    // moves on to a second ISC enable (C6) and a status read (3C) and returns -102. The time adds
    // up as 10 ms after the first enable, 1501 × 1 ms of polling, and 10 ms after the second
    // enable.
    engine->cpld().setBusyPolls(-1);
    const uint64_t began = cv_clock_now_ns();
    // The erase gives up after 1501 polls and the run goes on to the status check.
    EXPECT_EQ(-102, programXcpldDevice(record));
    const Bytes sent = opcodes();
    EXPECT_EQ(1501, count(sent, 0xF0));
    EXPECT_EQ((Bytes{0xC6, 0x3C}), Bytes(sent.end() - 2, sent.end()));
    EXPECT_EQ((10 + 1501 + 10) * 1000000u, cv_clock_now_ns() - began);
}

TEST_F(Programming, RowThatStaysBusyIsPolledElevenTimes) {
    dataFile(kNvcm0File, rowsAB());
    // Each erase waits out the 20 busy answers in 21 polls, while each row gives up after 11 and
    // the next command goes out while the model is still busy: 2 × 21 + 2 × 11 = 64 polls. The 25
    // opcodes from the first 70 show both rows followed by C2, the user code.
    engine->cpld().setBusyPolls(20); // the erases wait it out, the rows do not
    // Still busy at the status check after the user code.
    EXPECT_EQ(-102, programXcpldDevice(record));
    const Bytes sent = opcodes();
    const auto first = std::find(sent.begin(), sent.end(), 0x70);
    ASSERT_GE(sent.end() - first, 25);
    Bytes expected = {0x70};
    expected.insert(expected.end(), 11, 0xF0);
    expected.push_back(0x70);
    expected.insert(expected.end(), 11, 0xF0);
    expected.push_back(0xC2);
    EXPECT_EQ(expected, Bytes(first, first + 25));
    EXPECT_EQ(2 * 21 + 2 * 11, count(sent, 0xF0));
}

TEST_F(Programming, StuckBitFailsTheVerification) {
    dataFile(kNvcm0File, rowsAB());
    // With bit 0x01 of byte 17 stuck, the verify fails and the run returns -105 straight after
    // that read. No disable frame follows, so the model stays enabled.
    engine->cpld().stickBits(17, 0x01); // row B's second byte, 0x23
    EXPECT_EQ(-105, programXcpldDevice(record));
    EXPECT_TRUE(engine->cpld().enabled()); // left on; the power cycle resets it
    const Bytes sent = opcodes();
    EXPECT_EQ(0x73, sent.back());
}

TEST_F(Programming, EarlyEnds) {
    // Early exits and their codes: with no NVCM0 file the hardware enable frame is the only write
    // and the run returns -11. A record whose NVCM0 path no longer exists gives -108, and no
    // global_wa gives -10.
    EXPECT_EQ(-11, programXcpldDevice(record)); // no NVCM0 file
    EXPECT_TRUE(opcodes().empty());
    EXPECT_EQ((std::vector<Bytes>{{0xFA, 0x01, 0x05}}), writes(engine->messages()));

    dataFile(kNvcm0File, rowsAB());
    root.remove("/data/cpld/NVCM0_Data.bin");
    EXPECT_EQ(-108, programXcpldDevice(record));

    global_wa = nullptr;
    EXPECT_EQ(-10, programXcpldDevice(record));
}

TEST_F(Programming, UserCodeReadBackMustMatch) {
    dataFile(kNvcm0File, rowsAB());
    // Bit 0x10 of the user code is stuck, so 12 is stored as 02 and the read-back (C0) does not
    // match. The run ends on that read and returns -102.
    engine->cpld().stickUserCodeBits(0x10);
    EXPECT_EQ(-102, programXcpldDevice(record));
    EXPECT_EQ((std::array<uint8_t, 4>{0x02, 0x34, 0x56, 0x78}), engine->cpld().userCode());
    const Bytes sent = opcodes();
    EXPECT_EQ((Bytes{0xC2, 0x3C, 0xC0}), Bytes(sent.end() - 3, sent.end()));
}

// Each row number goes big-endian into the row's first two bytes, so row 3199 starts 0C 7F and any
// row out of order shows in the comparison. The file is 3201 × 16 bytes (nvcm0Length 409728 bits).
// All but the last 16 bytes reach the model, and 3200 verify reads go out.
TEST_F(Programming, Nvcm0TakesRowsUpToItsLimitThenOneLast) {
    // 3201 rows, each numbered in its first two bytes: rows 0 to 3198 in turn, row 3199 as the
    // last one, row 3200 unused.
    Bytes file;
    for (uint32_t row = 0; row < 3201; ++row) {
        Bytes bytes(16, 0xA5);
        bytes[0] = static_cast<uint8_t>(row >> 8);
        bytes[1] = static_cast<uint8_t>(row);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    dataFile(kNvcm0File, file);
    EXPECT_EQ(0, programXcpldDevice(record));
    EXPECT_EQ(Bytes(file.begin(), file.end() - 16), engine->cpld().rows(0));
    EXPECT_EQ(3200, count(opcodes(), 0x73));
}

// The steps are driven by hand here: hardware enable, ISC enable 01 00, then programming with type
// 2, which writes and verifies two of the three rows. verifyNvcm_asciiData takes its length in
// bits. 256 bits covers rows A and B and matches the model, while 384 bits adds row C, which the
// model lacks, and fails.
TEST_F(Programming, RowLimitOfOtherTypesIsOneRow) {
    Bytes file = rowsAB();
    file.insert(file.end(), kRowC.begin(), kRowC.end());
    dataFile(kNvcm0File, file);
    const std::unique_ptr<FILE, int (*)(FILE*)> in(fopen(record->paths[kNvcm0File], "rb"), fclose);
    EXPECT_EQ(1, EnableHardware());
    const uint8_t enable[2] = {0x01, 0x00};
    EXPECT_EQ(1, XcpldDeviceIscEnableCommand(enable));
    EXPECT_EQ(1, progNvcm_fileBinData(in.get(), 2));
    EXPECT_EQ(rowsAB(), engine->cpld().rows(0)); // the third row is not used
    EXPECT_EQ(1, verifyNvcm_fileBinData(in.get(), 2));
    EXPECT_EQ(2, count(opcodes(), 0x73));
    EXPECT_EQ(1, verifyNvcm_asciiData(rowsAB().data(), 256, 0));
    EXPECT_EQ(0, verifyNvcm_asciiData(file.data(), 384, 0));     // the third row differs
    EXPECT_EQ(0, verifyNvcm_asciiData(rowsAB().data(), 256, 2)); // more rows than the limit
}

// The first call finds the model's feature row different, erases once (0E) and writes the row and
// the bits. The second call finds them equal and sends no erase at all.
TEST_F(Programming, FeatureRowIsProgrammedOnlyWhenItDiffers) {
    memcpy(record->featureRow, "\x80\x40\x20\x10\x08\x04\x02\x01", 8);
    memcpy(record->featureBits, "\x80\x03", 2);
    EXPECT_EQ(1, EnableHardware());
    EXPECT_EQ(1, XcpldDeviceProgramFeature(record));
    EXPECT_EQ((std::array<uint8_t, 8>{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}),
              engine->cpld().featureRow());
    EXPECT_EQ((std::array<uint8_t, 2>{0x80, 0x03}), engine->cpld().featureBits());
    EXPECT_EQ(1, count(opcodes(), 0x0E));

    engine->clearMessages();
    EXPECT_EQ(1, XcpldDeviceProgramFeature(record));
    EXPECT_EQ((Bytes{0xE0, 0xC6, 0xE7, 0xFB, 0x26}), opcodes());
}

} // namespace
} // namespace qz2test
