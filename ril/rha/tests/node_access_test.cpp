// Node access, the command device check, the functions that only trace, and the exports.
#include <limits.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cvtest/child.h"
#include "cvtest/fake_serial_line.h"
#include "cvtest/symbols.h"
#include "modem_nodes.h"
#include "rha.h"
#include "rha_fixture.h"

namespace rha::test {
namespace {

using testing::ElementsAre;

// strtol skips leading blanks, including a newline, and stops at the first non-digit. Text with no
// leading number gives 0.
TEST(NodeNumber, LeadingDecimalNumberOrZero) {
    const std::pair<const char*, int> cases[] = {
            {"1\n", 1},
            {"0", 0},
            {"  42 mV", 42},
            {"-3", -3},
            {"7x", 7},
            {"abc", 0},
            {"", 0},
            {"\n1", 1},
            {"x1", 0},
            {"99999999999", INT_MAX},
            {"-99999999999", INT_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(nodeNumber(text), value) << '"' << text << '"';
}

TEST_F(RhaTest, VoicePathAndAntennaWriteExactlyOneByte) {
    // FIFOs capture the exact bytes written, so each take() shows one character per call.
    mRoot.makeFifo("/sys/devices/platform/hwactl/calling_flag");
    mRoot.makeFifo("/sys/devices/platform/mira_gps/lna_en");
    cvtest::FifoCapture calling(mRoot, "/sys/devices/platform/hwactl/calling_flag");
    cvtest::FifoCapture lna(mRoot, "/sys/devices/platform/mira_gps/lna_en");

    RHA_ActivateVoicePath(7);
    EXPECT_EQ(calling.take(), "1");
    RHA_DeactivateVoicePath(7);
    EXPECT_EQ(calling.take(), "0");
    RHA_GpsAntennaPowerSupplyOn();
    EXPECT_EQ(lna.take(), "1");
    RHA_GpsAntennaPowerSupplyOff();
    EXPECT_EQ(lna.take(), "0");
    // On success write_sysfs adds no level-4 trace, so only the four calls appear.
    EXPECT_THAT(info(),
                ElementsAre("Called: RHA_ActivateVoicePath()", "Called: RHA_DeactivateVoicePath()",
                            "Called: RHA_GpsAntennaPowerSupplyOn()",
                            "Called: RHA_GpsAntennaPowerSupplyOff()"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(RhaTest, NodeFailuresAreTracedAtLevelOneAndReadZero) {
    // No voice path node: ignored silently. No lna_en: open failure traced.
    RHA_ActivateVoicePath(0);
    RHA_GpsAntennaPowerSupplyOn();
    // A link to /dev/full opens, but the write fails with ENOSPC.
    mRoot.linkToDevFull("/sys/devices/platform/mira_gps/lna_en");
    RHA_GpsAntennaPowerSupplyOff();
    EXPECT_THAT(errors(),
                ElementsAre("write_sysfs: can't open /sys/devices/platform/mira_gps/lna_en "
                            "(No such file or directory)",
                            "write_sysfs: can't write /sys/devices/platform/mira_gps/lna_en "
                            "(No space left on device)"));

    mLayer.clearTraces();
    // A missing node fails at open and reads 0.
    EXPECT_EQ(read_sysfs(MODEM "pgood"), 0);
    mRoot.makeDir(MODEM "pwr_ind");
    // A directory opens read-only but fails at read with EISDIR.
    EXPECT_EQ(read_sysfs(MODEM "pwr_ind"), 0);
    mRoot.write(MODEM "igt", "on\n");
    // "on\n" is readable but has no number. It gives 0 with no error trace.
    EXPECT_EQ(read_sysfs(MODEM "igt"), 0);
    mRoot.write(MODEM "vusb_in", "1\n");
    EXPECT_EQ(read_sysfs(MODEM "vusb_in"), 1);
    EXPECT_THAT(errors(),
                ElementsAre("read_sysfs: can't open " MODEM "pgood (No such file or directory)",
                            "read_sysfs: can't read " MODEM "pwr_ind (Is a directory)"));
}

// The radio daemon may lead a session: a node that is a terminal never becomes its controlling
// terminal.
TEST_F(RhaTest, NoNodeOpenMakesATerminalTheControllingOne) {
    // Each case makes the node a fake serial line and runs an open of it.
    const struct {
        const char* node;
        const char* input; // a line for the reader
        void (*open)();
    } cases[] = {
            {kPgood, "1\n", [] { read_sysfs(kPgood); }},
            {kCallingFlag, "", [] { RHA_ActivateVoicePath(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        cvtest::FakeSerialLine line(mRoot, c.node);
        const std::string input = c.input;
        line.send({input.begin(), input.end()});
        // O_NOCTTY on both open paths keeps the line from becoming the controlling terminal.
        EXPECT_FALSE(cvtest::takesControllingTerminal(c.open));
    }
}

TEST_F(RhaTest, CommandDeviceIsLookedForUnderTheDeviceRootOnly) {
    // The default port is /dev/ttyUSB2, and it is absent under the fresh device root.
    EXPECT_EQ(RHA_IsRadioPwrOn(), 0) << "a host's own /dev/ttyUSB2 never counts";
    mRoot.write("/dev/ttyUSB2", "");
    EXPECT_EQ(RHA_IsRadioPwrOn(), 1);
    // With no entry, getConfigurationStr gives null, which counts as no device.
    mLayer.setCommandPort(std::nullopt);
    EXPECT_EQ(RHA_IsRadioPwrOn(), 0);
    mLayer.setCommandPort("");
    EXPECT_EQ(RHA_IsRadioPwrOn(), 0);
    mLayer.setCommandPort("/dev/ttyACM0");
    EXPECT_EQ(RHA_IsRadioPwrOn(), 0);
    mRoot.write("/dev/ttyACM0", "");
    EXPECT_EQ(RHA_IsRadioPwrOn(), 1);
    // A relative name is taken from the root directory.
    mLayer.setCommandPort("dev/ttyACM0");
    // A leading '/' is added, so this finds the same file as "/dev/ttyACM0".
    EXPECT_EQ(RHA_IsRadioPwrOn(), 1);
    mLayer.setCommandPort("dev/ttyACM1");
    EXPECT_EQ(RHA_IsRadioPwrOn(), 0);
}

TEST_F(RhaTest, VersionAndTraceOnlyFunctions) {
    EXPECT_EQ(RHA_GetRHAVersion(), 0x02000002u);
    RHA_DeInit();
    RHA_SwitchToCDMA();
    RHA_SwitchToUMTS();
    RHA_SetBootloaderPin(-2);
    EXPECT_EQ(RHA_EnableFWDownload(1), 0);
    // Level 4 is RIL_TRACE_INFO and level 256 is RIL_TRACE_FW_DOWNLOAD.
    EXPECT_EQ(mLayer.traces(),
              (std::vector<cvtest::RilTrace>{{4, "Called: RHA_DeInit()"},
                                             {4, "Called: RHA_SwitchToCDMA()"},
                                             {4, "Called: RHA_SwitchToUMTS()"},
                                             {4, "Called: RHA_SetBootloaderPin(-2)"},
                                             {256, "RHA_EnableFWDownload() enable: 1"}}));
}

TEST(RhaLibrary, ExportsExactlyTheFourteenFunctions) {
    std::map<std::string, char> expected;
    // 'T' is the symbol type of a function in the text section.
    for (const char* name :
         {"RHA_InitEx", "RHA_DeInit", "RHA_RadioPwrOn", "RHA_RadioPwrOff", "RHA_IsRadioPwrOn",
          "RHA_GetRHAVersion", "RHA_ActivateVoicePath", "RHA_DeactivateVoicePath",
          "RHA_GpsAntennaPowerSupplyOn", "RHA_GpsAntennaPowerSupplyOff", "RHA_SwitchToCDMA",
          "RHA_SwitchToUMTS", "RHA_SetBootloaderPin", "RHA_EnableFWDownload"})
        expected[name] = 'T';
    // Full map equality: any extra export or a missing function fails.
    EXPECT_EQ(cvtest::exportedSymbols(cvtest::stagedPath("system/lib/librha.so")), expected);
}

} // namespace
} // namespace rha::test
