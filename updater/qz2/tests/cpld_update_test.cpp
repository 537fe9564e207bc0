// Whole CPLD runs through QZ2_update_cpld_ext: parse, program between the power cycles, files
// and globals cleaned on every way out.
#include <dirent.h>
#include <fcntl.h>

#include <stdarg.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include <android-base/file.h>
#include <android-base/unique_fd.h>

#include "cpld/cpld_commands.h"
#include "cpld_test_support.h"
#include "update_sessions.h"

namespace qz2test {
namespace {

using cvtest::FakeImagerEngine;

// Fixture for whole updates: it creates /data/cpld under the test root, hands that directory to
// parserJedecFileSetup, and installs the fake imager engine.
class CpldUpdate : public UpdaterTest {
  protected:
    CpldUpdate() {
        root.makeDir("/data/cpld");
        parserJedecFileSetup(root.path("/data/cpld").c_str());
    }
    std::string jedec(const std::string& text) { return updateFile(text, "/data/update.jed"); }
    bool binsEmpty() const {
        DIR* dir = opendir(root.path("/data/cpld").c_str());
        if (dir == nullptr) return false;
        int entries = 0;
        while (readdir(dir) != nullptr)
            ++entries;
        closedir(dir);
        // A directory holding only "." and ".." has two entries, so 2 means every bin file was
        // removed; a missing directory counts as not empty.
        return entries == 2;
    }

    std::shared_ptr<FakeImagerEngine> engine = FakeImagerEngine::install();
};

// A JNI environment that serves the progress reports: any object has a class with
// updateProgress(II)V, and each call goes to `report`.
struct ProgressEnv : JNIEnv {
    // The JNI function table is filled with capture-free lambdas, because it holds plain function
    // pointers. The class and method handles are the addresses of two static ints, and GetMethodID
    // answers only for updateProgress with signature (II)V. CallVoidMethodV reads the two jint
    // arguments in order and casts env back to ProgressEnv, which holds because env is this
    // object.
    explicit ProgressEnv(std::function<void(int, int)> onReport) : report(std::move(onReport)) {
        table.GetObjectClass = [](JNIEnv*, jobject) { return reinterpret_cast<jclass>(&kClass); };
        table.GetMethodID = [](JNIEnv*, jclass, const char* name, const char* signature) {
            const bool found =
                    strcmp(name, "updateProgress") == 0 && strcmp(signature, "(II)V") == 0;
            return found ? reinterpret_cast<jmethodID>(&kMethod) : nullptr;
        };
        table.DeleteLocalRef = [](JNIEnv*, jobject) {};
        table.ExceptionCheck = [](JNIEnv*) -> jboolean { return JNI_FALSE; };
        table.ExceptionClear = [](JNIEnv*) {};
        table.CallVoidMethodV = [](JNIEnv* env, jobject, jmethodID, va_list args) {
            const int done = va_arg(args, jint);
            const int total = va_arg(args, jint);
            static_cast<ProgressEnv*>(env)->report(done, total);
        };
        // functions points at this object's own table, so the env must outlive every call made
        // through it.
        functions = &table;
    }

    static inline int kClass = 0;
    static inline int kMethod = 0;
    JNINativeInterface table{};
    std::function<void(int, int)> report;
};

// Each report is paired with the number of FA frames sent so far. The count is 0 before the
// enable, 1 for every step from 10 to 100, and 2 only after the call returns, so 100 is reported
// before the disable. A later onProgress(50) adds nothing.
TEST_F(CpldUpdate, ProgressEndsBeforeTheCpldIsReleasedAndIsNotKept) {
    QZ2::LowLevelAccess access;
    global_wa = &access;
    // Each report with the enable frames (FA) sent by then.
    std::vector<std::pair<int, int>> reports;
    ProgressEnv env([&](int done, int total) {
        EXPECT_EQ(100, total);
        reports.emplace_back(done, commandCount(engine->messages(), 0xFA));
    });
    int object = 0;
    EXPECT_TRUE(parserJedecFileProgram(&env, reinterpret_cast<jobject>(&object),
                                       jedec(goodJedec()).c_str(), false));
    global_wa = nullptr;
    const std::vector<std::pair<int, int>> expected = {{0, 0},  {10, 1}, {30, 1},
                                                       {60, 1}, {90, 1}, {100, 1}};
    EXPECT_EQ(expected, reports);
    EXPECT_EQ(2, commandCount(engine->messages(), 0xFA)); // then released
    onProgress(50);                                       // after the run: no target
    EXPECT_EQ(expected, reports);
}

TEST_F(CpldUpdate, GoodFileIsProgrammedBetweenPowerCycles) {
    // The 33 writes are two before the enable frame, 27 bridge frames, the disable, and two after
    // it. Security '1' adds CE and CF before the final 26 to the good run's 25 opcodes. Afterwards
    // global_wa is null and nothing has been logged.
    EXPECT_TRUE(QZ2_update_cpld_ext(jedec(goodJedec('1')).c_str()));
    const std::vector<Bytes> w = writes(engine->messages());
    ASSERT_EQ(2 + 1 + 27 + 1 + 2, w.size());
    EXPECT_EQ((Bytes{0xFA, 0x01, 0x05}), w[2]);
    EXPECT_EQ((Bytes{0xFA, 0x00, 0x06}), w[w.size() - 3]);
    EXPECT_EQ((Bytes{0xE0, 0xC6, 0x0E, 0xF0, 0xC6, 0x3C, 0x0E, 0xF0, 0x3C,
                     0x46, 0x70, 0xF0, 0x70, 0xF0, 0xC2, 0x3C, 0xC0, 0x3C,
                     0x46, 0x73, 0x73, 0x3C, 0x5E, 0x3C, 0xCE, 0xCF, 0x26}),
              bridgeOpcodes(engine->messages()));
    Bytes rows = kRowA;
    rows.insert(rows.end(), kRowB.begin(), kRowB.end());
    EXPECT_EQ(rows, engine->cpld().rows(0));
    EXPECT_EQ((std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0x78}), engine->cpld().userCode());
    EXPECT_TRUE(engine->cpld().security());
    EXPECT_EQ("0101", engine->powerWrites());
    EXPECT_TRUE(binsEmpty());
    EXPECT_EQ(nullptr, global_wa);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CpldUpdate, BadFilesReachNoCpld) {
    // A FIFO holding a good file, its writer still open: read, it would never end.
    root.makeFifo("/data/fifo.jed");
    const std::string fifo = root.path("/data/fifo.jed");
    const android::base::unique_fd writer(open(fifo.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(writer.ok());
    const std::string good = goodJedec();
    ASSERT_TRUE(android::base::WriteFully(writer.get(), good.data(), good.size()));
    // Each bad file must fail before the CPLD is enabled and must leave no bin file. The field
    // error is security 4, the checksum case is one below the good 935B, and the no-ETX case ends
    // after the C field.
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
            {"missing", root.path("/data/none.jed")},
            {"field error", jedec(jedecText(goodFields('4'), "2EE1", "935F"))},
            {"transmission checksum", jedec(jedecText(goodFields(), "2EE1", "935A"))},
            {"no ETX", jedec("\x02*\r\n" + goodFields() + "C2EE1*\r\n")},
            {"directory", root.path("/data/cpld")},
            {"FIFO", fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(QZ2_update_cpld_ext(c.path.c_str()));
        EXPECT_TRUE(binsEmpty());
    }
    EXPECT_EQ(0, engine->bridgeCommands());
    EXPECT_EQ(0, commandCount(engine->messages(), 0xFA));
}

TEST_F(CpldUpdate, WithoutNvcm0RowsTheCpldIsNotTouched) {
    // Programmed once, then files that leave no NVCM0 rows to program.
    ASSERT_TRUE(QZ2_update_cpld_ext(jedec(goodJedec()).c_str()));
    engine->clearMessages();
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
            // Rows, but no " END CONFIG DATA" before an address: no NVCM0 length.
            {"no length",
             jedecText("QF256*\r\nL000\r\n" + fuseLine(kRowA) + fuseLine(kRowB) + "*\r\n", "0FF1",
                       "350F")},
            // A length, but the NVCM0 section holds no row.
            {"empty section",
             "\x02*\r\nQF000*\r\nL000\r\n*\r\nNOTE END CONFIG DATA*\r\nL128\r\n*\r\nC0000*\r\n"
             "\x03"
             "0AE3\r\n"},
            // The note before any NVCM0 field: a length, but no NVCM0 file.
            {"note first",
             "\x02*\r\nQF000*\r\nNOTE END CONFIG DATA*\r\nL128\r\n*\r\nC0000*\r\n\x03"
             "09AF\r\n"},
    };
    // argv is built from writable arrays because mainJedecParser takes char**.
    char program[] = "programmer";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = jedec(c.text);
        char* argv[] = {program, const_cast<char*>(path.c_str()), nullptr};
        EXPECT_EQ(-11, mainJedecParser(2, argv));
        EXPECT_FALSE(QZ2_update_cpld_ext(path.c_str()));
        EXPECT_FALSE(parserJedecFileProgram(nullptr, nullptr, path.c_str(), false));
        EXPECT_TRUE(binsEmpty());
    }
    EXPECT_EQ(0, commandCount(engine->messages(), 0x53));
    EXPECT_EQ(0, commandCount(engine->messages(), 0xFA));
    Bytes rows = kRowA;
    rows.insert(rows.end(), kRowB.begin(), kRowB.end());
    EXPECT_EQ(rows, engine->cpld().rows(0)); // not erased
    EXPECT_EQ(9, log.count("Processing failure: UNKNOWN ERROR"));
    EXPECT_EQ(9, log.count("FAIL!"));
}

TEST_F(CpldUpdate, FailedProgrammingIsLoggedAndAnswered) {
    // With an all-zero ID the programming fails. The failure is logged at error level, the bins
    // are removed, and both power cycles still happen.
    engine->cpld().setIdCode({0x00, 0x00, 0x00, 0x00});
    EXPECT_FALSE(QZ2_update_cpld_ext(jedec(goodJedec()).c_str()));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kTag, "Processing failure: UNKNOWN ERROR"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kTag, "FAIL!"));
    EXPECT_TRUE(binsEmpty());
    EXPECT_EQ("0101", engine->powerWrites()); // the second power cycle resets the engine
}

TEST_F(CpldUpdate, SilentEngineMidRowsThenARepeat) {
    const std::string path = jedec(goodJedec());
    // The engine goes silent at the busy poll after row A, so only row A is stored. The I2C
    // exception is logged, and the bins and global_wa are cleaned up. The same file then updates
    // fully, so the failed run left nothing behind that blocks a repeat.
    engine->silentFromBridgeCommand(12); // the poll after the first row
    EXPECT_FALSE(QZ2_update_cpld_ext(path.c_str()));
    EXPECT_TRUE(loggedException("I2C writing"));
    EXPECT_TRUE(binsEmpty());
    EXPECT_EQ(nullptr, global_wa);
    EXPECT_EQ(kRowA, engine->cpld().rows(0));

    log.clear();
    EXPECT_TRUE(QZ2_update_cpld_ext(path.c_str()));
    Bytes rows = kRowA;
    rows.insert(rows.end(), kRowB.begin(), kRowB.end());
    EXPECT_EQ(rows, engine->cpld().rows(0));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CpldUpdate, ArgumentsMustNameJedecFiles) {
    // One argument without .jed fails the whole call with -4 and logs the message. The quoted
    // upper-case "C.JED" passes the extension check.
    char program[] = "programmer";
    char file[] = "a.jed";
    char other[] = "b.txt";
    char quoted[] = "\"C.JED\"";
    char* wrong[] = {program, other, file};
    EXPECT_EQ(-4, mainJedecParser(3, wrong));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kTag,
                             "Error: jedec files must end with the extension *.jed\n\n"));
    char* right[] = {program, quoted, file};
    EXPECT_EQ(-2, mainJedecParser(3, right)); // checked, then not found
}

} // namespace
} // namespace qz2test
