// Serial engine stub: port name, power-up reset, active-low lines, the control-node routines
// and the checks that end the process.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CKDXFerroxMobileStub.h"
#include "bridge_test_support.h"
#include "cv/clock.h"

namespace scantokdx::test {
namespace {

// The file name the stub's log lines carry; logged() uses it together with a function name to find
// a located error or warning.
constexpr char kFile[] = "CKDXFerroxMobileStub.cpp";
constexpr char kStubTag[] = "CV-CKDXFerroxMobileStub";

// Each test builds a fresh fake device tree; power_enable starts at "1\n" so the constructor's
// power-off write of '0' can be seen.
class FerroxStub : public testing::Test {
  protected:
    void SetUp() override {
        makeEngineNodes(root);
        root.write(node("power_enable"), "1\n");
    }
    bool logged(int priority, const char* function, const std::string& text) const {
        return hasLocated(log, priority, kFile, function, text);
    }

    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
};

TEST_F(FerroxStub, StartsWithTheEnginePoweredOff) {
    CKDXFerroxMobileStub stub;
    EXPECT_EQ(written('0'), root.read(node("power_enable")));
    bool traced = false;
    for (const cvtest::LogLine& line : log.lines()) {
        // rfind with position 0 is a starts-with test: the constructor's verbose trace must begin
        // with the qualified name between spaces and end in a newline.
        traced |= line.priority == ANDROID_LOG_VERBOSE && line.tag == kStubTag &&
                  line.text.rfind(" CKDXFerroxMobileStub::CKDXFerroxMobileStub() ", 0) == 0 &&
                  line.text.back() == '\n';
    }
    EXPECT_TRUE(traced);
}

TEST_F(FerroxStub, NamesTheSerialPort) {
    CKDXFerroxMobileStub stub;
    char name[16];
    // Filling with 'x' shows how much GetUsartPortName writes: "/dev/ttyO3" is 10 characters plus
    // one NUL, so the last 5 of the 16 bytes must still be 'x'.
    memset(name, 'x', sizeof(name));
    stub.GetUsartPortName(name);
    EXPECT_EQ(0, memcmp(name, "/dev/ttyO3\0xxxxx", sizeof(name)));
}

TEST_F(FerroxStub, HardwareResetPowersUpAndWaits20ms) {
    CKDXFerroxMobileStub stub;
    // With the virtual clock the sleep advances time exactly, so the wait can be checked as
    // exactly 20000000 ns, that is 20 ms.
    cv_clock_set_virtual(1);
    uint64_t start = cv_clock_now_ns();
    stub.HardwareReset();
    EXPECT_EQ(20000000u, cv_clock_now_ns() - start);
    EXPECT_EQ(written('1'), root.read(node("power_enable")));

    // A failed power write still waits.
    root.linkToDevFull(node("power_enable"));
    start = cv_clock_now_ns();
    stub.HardwareReset();
    EXPECT_EQ(20000000u, cv_clock_now_ns() - start);
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "write_int",
                       "write_int write fail, path=/sys/devices/platform/cv-scan/power_enable, "
                       "val=1\n"));
}

TEST_F(FerroxStub, LinesAreActiveLow) {
    CKDXFerroxMobileStub stub;
    struct Line {
        KDX_Scanengine_usart_control id;
        const char* node;
    };
    for (const Line line : {Line{KDX_USART_SCANNER_ENABLE, "scan_enable"},
                            Line{KDX_USART_ILLUMINATION, "laser_enable"}}) {
        SCOPED_TRACE(line.node);
        IKDX_USART_ScanengineIO* io = stub.GetIOHandler(line.id);
        ASSERT_NE(nullptr, io);
        // The lines are active-low: ACTIVE writes '0' and INACTIVE writes '1'; an out-of-range
        // value 2 is written as '1', the same as inactive.
        io->SetState(KDX_USART_ACTIVE);
        EXPECT_EQ(written('0'), root.read(node(line.node)));
        EXPECT_EQ(KDX_USART_ACTIVE, io->GetState());
        io->SetState(KDX_USART_INACTIVE);
        EXPECT_EQ(written('1'), root.read(node(line.node)));
        EXPECT_EQ(KDX_USART_INACTIVE, io->GetState());
        io->SetState(static_cast<KDX_Scanengine_usart_control_value>(2));
        EXPECT_EQ(written('1'), root.read(node(line.node)));
    }
    // Only the scanner-enable and illumination ids have handlers; any other id, including 2 and
    // -1, gets null.
    EXPECT_EQ(nullptr, stub.GetIOHandler(static_cast<KDX_Scanengine_usart_control>(2)));
    EXPECT_EQ(nullptr, stub.GetIOHandler(static_cast<KDX_Scanengine_usart_control>(-1)));
}

TEST_F(FerroxStub, WriteToAMissingNodeIsLogged) {
    CKDXFerroxMobileStub stub;
    // With the node removed, the write fails at open and must not create the file.
    root.remove(node("laser_enable"));
    stub.GetIOHandler(KDX_USART_ILLUMINATION)->SetState(KDX_USART_ACTIVE);
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "write_int",
                       "write_int open fail, path=/sys/devices/platform/cv-scan/laser_enable\n"));
    EXPECT_FALSE(root.exists(node("laser_enable")));
}

// A node's text and what GetState makes of it, with the lines logged on the way.
struct ReadCase {
    const char* name;
    // "<missing>" removes the node and "<directory>" replaces it with a directory, so the read
    // fails before any parsing.
    std::string text; // "<missing>", "<directory>" or the node's content
    KDX_Scanengine_usart_control_value state;
    // A text that starts with "warn:" is expected at warning priority, with that prefix removed;
    // any other text is expected at error priority.
    std::vector<std::pair<const char*, const char*>> lines; // {function, text}; %s = path
};

class NodeRead : public FerroxStub, public testing::WithParamInterface<ReadCase> {};

TEST_P(NodeRead, GetStateParsesTheNode) {
    const ReadCase& c = GetParam();
    CKDXFerroxMobileStub stub;
    const std::string path = node("scan_enable");
    if (c.text == "<missing>") {
        root.remove(path);
    } else if (c.text == "<directory>") {
        root.remove(path);
        root.makeDir(path);
    } else {
        root.write(path, c.text);
    }
    // Clearing the log after construction keeps the constructor's own lines out of the count, so
    // only GetState's lines are compared.
    log.clear();
    EXPECT_EQ(c.state, stub.GetIOHandler(KDX_USART_SCANNER_ENABLE)->GetState());
    int located = 0;
    for (const auto& [function, format] : c.lines) {
        std::string text = format;
        const size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, path);
        const int priority = text.find("warn:") == 0 ? ANDROID_LOG_WARN : ANDROID_LOG_ERROR;
        if (priority == ANDROID_LOG_WARN) text.erase(0, 5);
        EXPECT_TRUE(logged(priority, function, text)) << text;
        ++located;
    }
    // Nothing else but the entry trace.
    int others = 0;
    for (const cvtest::LogLine& line : log.lines())
        others += line.tag == kBridgeTag;
    EXPECT_EQ(located, others);
}

// Every case where the read or parse fails logs this line and reads as INACTIVE. Texts that only
// warn, such as "abc" or NULs, read as 0 and therefore ACTIVE.
const char kGetStateError[] = "GetState: error while read_int";

// Worked mapping: "0\n" reads 0 and is ACTIVE, while "1\n" and "2" read nonzero and are INACTIVE.
// "12x" fails on its trailing text, and 99999999999 fails as out of range.
INSTANTIATE_TEST_SUITE_P(
        Texts, NodeRead,
        testing::Values(
                ReadCase{"zero", "0\n", KDX_USART_ACTIVE, {}},
                ReadCase{"one", "1\n", KDX_USART_INACTIVE, {}},
                ReadCase{"two", "2", KDX_USART_INACTIVE, {}},
                ReadCase{"as_written", std::string("0\0\0\0", 4), KDX_USART_ACTIVE, {}},
                // Cut at 10 characters: ten zeros, not 1.
                ReadCase{"long", "00000000001", KDX_USART_ACTIVE, {}},
                ReadCase{"no_digits",
                         "abc",
                         KDX_USART_ACTIVE,
                         {{"read_int", "warn:read_int: strtol no conversion for %s"}}},
                ReadCase{"nul_text",
                         std::string("\0\0", 2),
                         KDX_USART_ACTIVE,
                         {{"read_int", "warn:read_int: sysfs_read returned an empty string for %s"},
                          {"read_int", "warn:read_int: strtol no conversion for %s"}}},
                ReadCase{"trailing",
                         "12x",
                         KDX_USART_INACTIVE,
                         {{"read_int", "read_int: strtol parsing failure for %s"},
                          {"GetState", kGetStateError}}},
                ReadCase{"out_of_range",
                         "99999999999",
                         KDX_USART_INACTIVE,
                         {{"read_int", "read_int: strtol parsing failure for %s"},
                          {"GetState", kGetStateError}}},
                ReadCase{"empty",
                         "",
                         KDX_USART_INACTIVE,
                         {{"read_int", "read_int: sysfs_read error for %s"},
                          {"GetState", kGetStateError}}},
                ReadCase{"missing",
                         "<missing>",
                         KDX_USART_INACTIVE,
                         {{"sysfs_read", "sysfs_read: cannot open %s"},
                          {"GetState", kGetStateError}}},
                ReadCase{"unreadable",
                         "<directory>",
                         KDX_USART_INACTIVE,
                         {{"sysfs_read", "sysfs_read: error while reading file %s , errno: 21"},
                          {"GetState", kGetStateError}}}),
        [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// The checks at construction, in their order: the first missing node ends the process.
struct CheckCase {
    // The node the case removes and the fatal message expected from the constructor's check for
    // it.
    const char* missing;
    const char* message;
};

class FerroxChecks : public FerroxStub, public testing::WithParamInterface<CheckCase> {};

TEST_P(FerroxChecks, MissingNodeEndsTheProcess) {
    root.remove(GetParam().missing);
    // The log is sent to stderr inside the death statement, so the child's fatal line reaches the
    // stream that EXPECT_DEATH matches.
    EXPECT_DEATH(
            {
                logToStderr();
                CKDXFerroxMobileStub();
            },
            fatalLine(kStubTag, GetParam().message));
}

// The checks run in this order: the UART device, then power_enable, laser_enable and scan_enable,
// each named in the message by its own label.
INSTANTIATE_TEST_SUITE_P(Nodes, FerroxChecks,
                         testing::Values(CheckCase{"/dev/ttyO3",
                                                   "Permission error on UART /dev/ttyO3"},
                                         CheckCase{"/sys/devices/platform/cv-scan/power_enable",
                                                   "Permission error on SCANNER_PATH "
                                                   "/sys/devices/platform/cv-scan/power_enable"},
                                         CheckCase{"/sys/devices/platform/cv-scan/laser_enable",
                                                   "Permission error on ILLUMINATION_PATH "
                                                   "/sys/devices/platform/cv-scan/laser_enable"},
                                         CheckCase{"/sys/devices/platform/cv-scan/scan_enable",
                                                   "Permission error on ENABLE_PATH "
                                                   "/sys/devices/platform/cv-scan/scan_enable"}));

// With the UART and scan_enable both missing, only the UART message appears, because the first
// failing check ends the process.
TEST_F(FerroxStub, ChecksGoInOrder) {
    root.remove("/dev/ttyO3");
    root.remove(node("scan_enable"));
    EXPECT_DEATH(
            {
                logToStderr();
                CKDXFerroxMobileStub();
            },
            fatalLine(kStubTag, "Permission error on UART /dev/ttyO3"));
}

// The constructor's power-off write to power_enable must succeed; when the node refuses writes,
// construction ends the process.
TEST_F(FerroxStub, UnwritablePowerNodeEndsTheProcess) {
    root.linkToDevFull(node("power_enable"));
    EXPECT_DEATH(
            {
                logToStderr();
                CKDXFerroxMobileStub();
            },
            fatalLine(kStubTag, "Cannot control Ferrox"));
}

} // namespace
} // namespace scantokdx::test
