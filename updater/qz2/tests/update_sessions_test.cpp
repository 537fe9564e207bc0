// Whole update runs through the entries without Java: power cycles, files, faults, the CPLD run
// and its repeat check.
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <android-base/unique_fd.h>

#include "qz2_test_support.h"
#include "update_sessions.h"

namespace qz2test {
namespace {

using cvtest::FakeImagerEngine;

// Each test writes the hex text of the two-frame image as its update file and arms the engine to
// expect that image; path is the host path the entries open.
class Sessions : public UpdaterTest {
  protected:
    Sessions() {
        engine->expectImage(image, "1.3.0.0");
        path = updateFile(hexText(image));
    }
    // global_wa is published only around the CPLD programmer's call; a finished run, failed or
    // not, must leave it null.
    bool globalsClean() const { return global_wa == nullptr; }
    // closeOnExec answers -1 when nothing is open on the file, so either flag value means some
    // descriptor is still open.
    static bool isOpen(const std::string& file) { return closeOnExec(file) >= 0; }

    std::shared_ptr<FakeImagerEngine> engine = FakeImagerEngine::install();
    Bytes image = twoFrameImage();
    std::string path;
};

TEST_F(Sessions, ApplicationUpdateRunsBetweenPowerCycles) {
    EXPECT_TRUE(QZ2_update_appl_ext(path.c_str()));
    EXPECT_EQ(image, engine->image());
    // One power cycle, written as "0" then "1", before the first queries.
    EXPECT_EQ("01", engine->powerWrites());
    const auto w = writes(engine->messages());
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ((Bytes{0x40, 0x0A, 0x00, 0xB6}), w[0]); // firmware version
    EXPECT_EQ((Bytes{0x40, 0x26, 0x4E, 0x4C}), w[1]); // compatibility ID
    // After the image, the run asks the version and the compatibility ID again as its last two
    // writes.
    EXPECT_EQ((Bytes{0x40, 0x0A, 0x00, 0xB6}), w[w.size() - 2]);
    EXPECT_EQ((Bytes{0x40, 0x26, 0x4E, 0x4C}), w[w.size() - 1]);
    // A run that succeeds logs nothing.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Sessions, BadFilesAreRefusedBeforeTheBootloader) {
    // A FIFO with a writer (read, it would never end) and one without (opened, it would block).
    root.makeFifo("/data/fed.hex");
    root.makeFifo("/data/unfed.hex");
    // O_RDWR opens a FIFO without blocking on Linux and keeps a writer on it for the whole loop;
    // unique_fd closes it when the test ends.
    const android::base::unique_fd writer(
            open(root.path("/data/fed.hex").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(writer.ok());
    root.makeDir("/data/dir.hex");
    // bad0 has an odd count of characters and bad1 0x40002, over the 0x40000 limit; bad2 ends in a
    // non-hex X; in bad3 the first frame is whole but the length 0x0005 after it has no bytes.
    const struct {
        std::string path;
        const char* error;
    } cases[] = {
            {updateFile("0003AABBC", "/data/bad0.hex"), "bad input file size"},
            {updateFile(std::string(0x40002, '0'), "/data/bad1.hex"), "bad input file size"},
            {updateFile("0003AABBCX", "/data/bad2.hex"), "bad input file format"},
            {updateFile("0003AABBCC0005", "/data/bad3.hex"), "bad frame format"},
            {root.path("/data/missing.hex"), "can't open input file"},
            {root.path("/data/fed.hex"), "can't open input file"},
            {root.path("/data/unfed.hex"), "can't open input file"},
            {root.path("/data/dir.hex"), "can't open input file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        log.clear();
        engine->clearMessages();
        // powerWrites accumulates across cases, so each case compares against the text it had
        // before.
        const std::string power = engine->powerWrites();
        EXPECT_FALSE(QZ2_update_appl_ext(c.path.c_str()));
        // This case's text alone.
        const cvtest::LogLine logged{ANDROID_LOG_ERROR, kTag,
                                     std::string("Exception: ") + c.error + "\n"};
        // Exactly one line: a bad file logs only its own exception text.
        EXPECT_THAT(log.lines(), testing::ElementsAre(logged));
        // One power cycle and the two queries, nothing after them.
        EXPECT_EQ(power + "01", engine->powerWrites());
        // Only the two queries are written, so each file is refused before any bootloader command.
        EXPECT_EQ(2u, writes(engine->messages()).size());
    }
}

// An empty file has an even size within the limit and no frame to refuse, so the run enters the
// bootloader, sends nothing, and answers false without logging.
TEST_F(Sessions, EmptyFileStillEntersTheBootloader) {
    EXPECT_FALSE(QZ2_update_appl_ext(updateFile("", "/data/empty.hex").c_str()));
    EXPECT_EQ(1, commandCount(engine->messages(), 0x42));
    EXPECT_EQ(1, commandCount(engine->messages(), 0x26));
    EXPECT_TRUE(engine->image().empty());
    EXPECT_EQ(FakeImagerEngine::Mode::kUpdating, engine->mode()); // waits for its image
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Sessions, EngineLeftInItsBootloaderFailsTheUpdate) {
    engine->expectImage(Bytes(100, 0), "9"); // never whole
    // An image that stays incomplete fails without a throw, so unlike the thrown errors it logs
    // nothing.
    EXPECT_FALSE(QZ2_update_appl_ext(path.c_str()));
    EXPECT_EQ(image, engine->image());
    EXPECT_EQ(FakeImagerEngine::Mode::kUpdating, engine->mode());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Sessions, ApplicationVersionCheck) {
    // Exactly "APPL1.2.0.1", no padding after it.
    engine->setApplicationVersion("1.2.0.1", 0x00);
    const auto listed = [](uint8_t id) { return id == 1; };
    const struct {
        const char* wanted;
        bool required;
    } cases[] = {{"1.2.0.2", true}, {"1.2.0.1", false}, {"1.2.0.0", false}, {"1.2.0.10", true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.required, qz2_session::IsApplUpdateRequired(c.wanted, listed)) << c.wanted;
}

TEST_F(Sessions, NullPathTouchesNothing) {
    // Both entries return false on a null path before touching the power or the bus.
    EXPECT_FALSE(QZ2_update_appl_ext(nullptr));
    EXPECT_FALSE(QZ2_update_cpld_ext(nullptr));
    EXPECT_TRUE(engine->messages().empty());
    EXPECT_EQ("", engine->powerWrites());
}

TEST_F(Sessions, PowerLostDuringAFrameIsRepairedByTheNextRun) {
    engine->losePowerAtFrame(2);
    // Power is lost during a frame, so the bus write fails and the run throws "I2C writing".
    EXPECT_FALSE(QZ2_update_appl_ext(path.c_str()));
    EXPECT_TRUE(loggedException("I2C writing"));
    EXPECT_TRUE(globalsClean());
    EXPECT_EQ(FakeImagerEngine::Mode::kOff, engine->mode());
    EXPECT_FALSE(isOpen(path)); // closed with its session
    {
        // Shows isOpen detects an open descriptor, so the false above is not vacuous.
        const android::base::unique_fd held(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_TRUE(isOpen(path)); // the check sees an open file
    }

    engine->clearMessages();
    log.clear();
    // The engine comes back in its bootloader and refuses all 100 direct tries, so this run adds
    // "01" and the reset "2" to the first run's "01": "01012".
    EXPECT_TRUE(QZ2_update_appl_ext(path.c_str()));
    EXPECT_EQ(100, commandCount(engine->messages(), 0x42)); // the bootloader refuses them
    EXPECT_EQ("01012", engine->powerWrites());
    EXPECT_EQ(image, engine->image());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Sessions, SilentEngineEndsTheRunWithTheI2cText) {
    engine->silentFrom(1); // the first query after the power cycle
    EXPECT_FALSE(QZ2_update_appl_ext(path.c_str()));
    EXPECT_TRUE(loggedException("I2C writing"));
    EXPECT_TRUE(engine->image().empty());
}

TEST_F(Sessions, CpldRunProgramsBetweenPowerCyclesWithItsAccessPublished) {
    // The programmer double records each call; answer sets what it returns.
    cpldProgrammer().answer = true;
    EXPECT_TRUE(QZ2_update_cpld_ext("/data/cpld.jed"));
    EXPECT_EQ(1, cpldProgrammer().calls);
    EXPECT_EQ("/data/cpld.jed", cpldProgrammer().path);
    EXPECT_TRUE(cpldProgrammer().sawAccess);
    EXPECT_TRUE(globalsClean());
    // Two power cycles, with the programming between them.
    EXPECT_EQ("0101", engine->powerWrites());
    const auto w = writes(engine->messages());
    // Two queries per power cycle, the first pair being the CPLD version and the compatibility ID.
    ASSERT_EQ(4u, w.size());
    EXPECT_EQ((Bytes{0x40, 0x38, 0x75, 0x13}), w[0]); // CPLD version
    EXPECT_EQ((Bytes{0x40, 0x26, 0x4E, 0x4C}), w[1]);

    cpldProgrammer().answer = false;
    // A false answer from the programmer fails the run, and the access is still withdrawn.
    EXPECT_FALSE(QZ2_update_cpld_ext("/data/cpld.jed"));
    EXPECT_EQ(2, cpldProgrammer().calls);
    EXPECT_TRUE(globalsClean());
}

TEST_F(Sessions, FailedCpldRunLeavesNoAccessPublished) {
    engine->silentFrom(5); // after the first power cycle's queries, the repeat check fails
    // Armed, the run re-checks the CPLD before programming; the engine is silent at that check, so
    // the run throws and the programmer is never called.
    force_repeat_check = true;
    EXPECT_FALSE(QZ2_update_cpld_ext("/data/cpld.jed"));
    EXPECT_TRUE(loggedException("I2C writing"));
    EXPECT_TRUE(globalsClean());
    EXPECT_EQ(0, cpldProgrammer().calls);
}

TEST_F(Sessions, RepeatCheckArmedInTheBootloaderIsConsumedByTheNextRun) {
    // In the bootloader with no CPLD version to read, an update is reported required and the check
    // is deferred: the flag is armed and the wanted version kept.
    engine->setMode(FakeImagerEngine::Mode::kBootloader);
    engine->setCpldVersion(std::nullopt);
    EXPECT_TRUE(qz2_session::IsCpldUpdateRequired("CPLD-0004"));
    EXPECT_TRUE(force_repeat_check);
    EXPECT_STREQ("CPLD-0004", tmp_cpld_version);
    engine->clearMessages();

    // Back in the application with a newer CPLD: the run skips programming, and succeeds.
    engine->setCpldVersion("CPLD-0005");
    // The installed CPLD-0005 is not older than the kept CPLD-0004, so programming is skipped and
    // the flag consumed.
    EXPECT_TRUE(QZ2_update_cpld_ext("/data/cpld.jed"));
    EXPECT_EQ(0, cpldProgrammer().calls);
    EXPECT_FALSE(force_repeat_check);
    // Two queries after each power cycle, and the check's CPLD query between them.
    EXPECT_EQ(5, commandCount(engine->messages(), 0x40));

    // The next run programs without a check.
    EXPECT_TRUE(QZ2_update_cpld_ext("/data/cpld.jed"));
    EXPECT_EQ(1, cpldProgrammer().calls);
}

TEST_F(Sessions, RepeatCheckProgramsAnOlderOrMissingCpld) {
    // An older CPLD-0003 and a missing version both lead to programming, and the flag is cleared
    // either way.
    for (std::optional<std::string> cpld :
         {std::optional<std::string>("CPLD-0003"), std::optional<std::string>()}) {
        force_repeat_check = true;
        // Sets the kept version as the bootloader check would.
        snprintf(tmp_cpld_version, sizeof(tmp_cpld_version), "%s", "CPLD-0004");
        engine->setCpldVersion(cpld);
        EXPECT_TRUE(QZ2_update_cpld_ext("/data/cpld.jed"));
        EXPECT_FALSE(force_repeat_check);
    }
    EXPECT_EQ(2, cpldProgrammer().calls);
}

TEST_F(Sessions, WantedCpldVersionIsKeptTruncated) {
    engine->setMode(FakeImagerEngine::Mode::kBootloader);
    engine->setCpldVersion(std::nullopt);
    const std::string longVersion(60, 'v');
    EXPECT_TRUE(qz2_session::IsCpldUpdateRequired(longVersion.c_str()));
    // Only the first 39 characters of the 60 are kept.
    EXPECT_EQ(std::string(39, 'v'), tmp_cpld_version);
}

TEST_F(Sessions, FinalizeCyclesThePowerAndWaits) {
    const uint64_t began = cv_clock_now_ns();
    // Exactly 230 ms of virtual time pass, with one power cycle and no bus traffic.
    qz2_session::FinalizeUpdate();
    EXPECT_EQ("01", engine->powerWrites());
    EXPECT_EQ(230000000u, cv_clock_now_ns() - began);
    EXPECT_TRUE(engine->messages().empty());
}

} // namespace
} // namespace qz2test
