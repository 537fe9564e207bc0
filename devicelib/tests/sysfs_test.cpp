/*
 * Tests the device library's sysfs helpers against files, directories, FIFOs and /dev/full links
 * placed under a test root. The readers covered are sysfs_read, sysfs_read_int, read_int,
 * read_char and read_active; the writers are write_int and write_active. Each case checks the
 * return value, what reached the caller's buffer or the node, and the exact log line with its
 * priority and tag.
 */
#include <string>

#include <gtest/gtest.h>

#include "cvtest/device_root.h"
#include "cvtest/log_capture.h"
#include "device.h"

namespace {

constexpr char kNode[] = "/sys/devices/platform/hwactl/node";
constexpr char kTag[] = "libdevicetamarind";

// The root holds the node for each test, and the log capture records the library's lines.
class Sysfs : public testing::Test {
  protected:
    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
};

// The expected return and resulting value for one node content. message is a prefix that the node
// path completes.
struct IntCase {
    const char* content;
    int result;
    int value;
    const char* message; // logged for the case, or nullptr
};

class SysfsReadInt : public Sysfs, public testing::WithParamInterface<IntCase> {};

TEST_P(SysfsReadInt, ParsesTheWholeLine) {
    const IntCase& c = GetParam();
    root.write(kNode, c.content);
    // 777 is a marker: every case that returns -1 expects it to be left unchanged.
    int value = 777;
    EXPECT_EQ(c.result, sysfs_read_int(kNode, &value));
    EXPECT_EQ(c.value, value);
    if (c.message) {
        // The full line must be logged exactly once, which rules out one failure logging twice.
        EXPECT_EQ(1, log.count(std::string(c.message) + kNode)) << c.content;
    }
}

// "abc" is logged as no conversion, yet it answers 0 and stores 0. A trailing space or letters, an
// empty or newline-only line, and values outside int all answer -1 and leave the marker.
// 2147483647 is the largest value accepted.
INSTANTIATE_TEST_SUITE_P(
        Lines, SysfsReadInt,
        testing::Values(
                IntCase{"12", 0, 12, nullptr}, IntCase{"12\n", 0, 12, nullptr},
                IntCase{"  -7\n", 0, -7, nullptr},
                IntCase{"12 ", -1, 777, "sysfs_read_int: strtol parsing failure for "},
                IntCase{"12ab", -1, 777, "sysfs_read_int: strtol parsing failure for "},
                IntCase{"abc", 0, 0, "sysfs_read_int: strtol no conversion for "},
                IntCase{"", -1, 777, "sysfs_read_int: sysfs_read error for "},
                IntCase{"\n", -1, 777, "sysfs_read_int: sysfs_read error for "},
                IntCase{"2147483647", 0, 2147483647, nullptr},
                IntCase{"2147483648", -1, 777, "sysfs_read_int: strtol parsing failure for "},
                IntCase{"-2147483649", -1, 777, "sysfs_read_int: strtol parsing failure for "}));

TEST_F(Sysfs, ReadStopsAtFiftyCharactersAndCopiesAtMostLen) {
    root.write(kNode, std::string(60, 'x') + "\n");
    char dst[64];
    // The '#' fill shows where the copy stops. Index 10 must hold the terminator, so the
    // comparison with ten 'x' holds, and index 11 stays '#'.
    memset(dst, '#', sizeof(dst));
    // The return counts what was read, capped at 50, not what was copied. The warning is issued
    // only when len is below that count.
    EXPECT_EQ(50, sysfs_read(kNode, dst, 10));
    EXPECT_EQ(std::string(10, 'x'), dst);
    EXPECT_EQ('#', dst[11]);
    EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, kTag,
                             std::string("sysfs_read: please consider a bigger buffer to read ") +
                                     kNode + " , now output will be truncated!"));

    log.clear();
    EXPECT_EQ(50, sysfs_read(kNode, dst, 50));
    EXPECT_EQ(std::string(50, 'x'), dst);
    EXPECT_TRUE(log.lines().empty());

    root.write(kNode, "ab\ncd");
    // Reading stops at the first newline, so "cd" is never returned.
    EXPECT_EQ(2, sysfs_read(kNode, dst, 50));
    EXPECT_STREQ("ab", dst);
}

TEST_F(Sysfs, ReadFailuresAreLogged) {
    char dst[51];
    // No node is present yet, so open fails and only the "cannot open" line is logged.
    EXPECT_EQ(-1, sysfs_read(kNode, dst, 50));
    EXPECT_TRUE(
            log.contains(ANDROID_LOG_ERROR, kTag, std::string("sysfs_read: cannot open ") + kNode));

    // A directory opens but cannot be read. The error line includes the errno from that read, as a
    // number.
    root.makeDir(kNode);
    EXPECT_EQ(-1, sysfs_read(kNode, dst, 50));
    EXPECT_TRUE(log.contains(
            ANDROID_LOG_ERROR, kTag,
            std::string("sysfs_read: error while reading file ") + kNode + " , errno: 21"));
    // read_int answers -1 on failure and adds its own line on top of the lower-level one.
    EXPECT_EQ(-1, read_int(kNode));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kTag,
                             std::string("read_int: ") + kNode + " sysfs_read_int failed!"));
}

TEST_F(Sysfs, ReadIntAndReadChar) {
    root.write(kNode, "-3\n");
    EXPECT_EQ(-3, read_int(kNode));

    char dst[8] = "zzzzzzz";
    root.write(kNode, "serial\n");
    // read_char copies len characters and terminates them: "ser" from "serial".
    EXPECT_EQ(0, read_char(kNode, dst, 3));
    EXPECT_STREQ("ser", dst);
    // A negative len answers -1 and leaves the buffer as it was.
    EXPECT_EQ(-1, read_char(kNode, dst, -1));
    EXPECT_STREQ("ser", dst);

    root.write(kNode, "");
    EXPECT_EQ(-1, read_char(kNode, dst, 7));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kTag,
                             std::string("read_char: read_char error for ") + kNode));
}

// Only the exact words count, with a trailing newline allowed. Any other content, including a case
// change or extra letters, answers -1.
TEST_F(Sysfs, ReadActiveComparesTheWholeWord) {
    const struct {
        const char* content;
        int result;
    } cases[] = {{"enabled\n", 1}, {"disabled", 0}, {"Enabled", -1}, {"enabledx", -1}, {"", -1}};
    for (const auto& c : cases) {
        root.write(kNode, c.content);
        EXPECT_EQ(c.result, read_active(kNode)) << c.content;
    }
    // A missing node also answers -1, but unlike bad content it is logged.
    root.remove(kNode);
    EXPECT_EQ(-1, read_active(kNode));
    EXPECT_TRUE(
            log.contains(ANDROID_LOG_ERROR, kTag, std::string("read_active: error for ") + kNode));
}

TEST_F(Sysfs, WritersPutExactlyTheTextIntoTheNode) {
    // A FIFO shows the exact text: no newline and no terminator. write_active turns any nonzero
    // value, 7 here, into "enabled".
    root.makeFifo(kNode);
    cvtest::FifoCapture fifo(root, kNode);
    EXPECT_EQ(0, write_int(kNode, 1));
    EXPECT_EQ("1", fifo.take());
    EXPECT_EQ(0, write_int(kNode, 240));
    EXPECT_EQ("240", fifo.take());
    EXPECT_EQ(0, write_active(kNode, 7));
    EXPECT_EQ("enabled", fifo.take());
    EXPECT_EQ(0, write_active(kNode, 0));
    EXPECT_EQ("disabled", fifo.take());

    // A plain file behaves as the node does: the last write is what reads back.
    root.write("/sys/plain", "240");
    // Reading back "1" rather than "140" shows that the old content is replaced, not overwritten
    // in place.
    EXPECT_EQ(0, write_int("/sys/plain", 1));
    EXPECT_EQ("1", root.read("/sys/plain"));
}

TEST_F(Sysfs, WriteFailures) {
    // A missing node fails at open, and the writers log nothing.
    EXPECT_EQ(-1, write_int(kNode, 5)); // no node: silent
    EXPECT_EQ(-1, write_active(kNode, 1));
    EXPECT_TRUE(log.lines().empty());

    // With /dev/full the open succeeds and the write fails. Each writer logs at debug level with
    // its own format, and write_active spaces its "path = ".
    root.linkToDevFull(kNode);
    EXPECT_EQ(-1, write_int(kNode, 5));
    EXPECT_EQ(-1, write_active(kNode, 1));
    EXPECT_TRUE(log.contains(ANDROID_LOG_DEBUG, kTag,
                             std::string("write_int write fail, path=") + kNode + ", val=5\n"));
    EXPECT_TRUE(log.contains(
            ANDROID_LOG_DEBUG, kTag,
            std::string("write_active write fail, path = ") + kNode + ", val=enabled\n"));
}

} // namespace
