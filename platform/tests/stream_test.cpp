/*
 * Tests cv_open_stream, which opens a path with open-style flags and returns a stdio stream. The
 * stream's mode follows the flags, and the descriptor is close-on-exec. O_RDWR does not truncate
 * the file, and O_APPEND appends to it. Paths that cannot be opened and unsupported flag sets give
 * null with errno set. Opening a terminal never makes it the controlling one.
 */
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "cv/stream.h"
#include "cvtest/child.h"
#include "cvtest/device_root.h"
#include "cvtest/fake_serial_line.h"

namespace {

TEST(Stream, OpensInTheModeOfItsFlagsAndClosesOnExec) {
    cvtest::DeviceRoot root;
    root.write("/data/f", "abc");
    const std::string path = root.path("/data/f");

    FILE* in = cv_open_stream(path.c_str(), O_RDONLY);
    ASSERT_NE(nullptr, in);
    EXPECT_EQ(FD_CLOEXEC, fcntl(fileno(in), F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ('a', fgetc(in));
    EXPECT_EQ(EOF, fputc('x', in)) << "read only";
    fclose(in);

    FILE* both = cv_open_stream(path.c_str(), O_RDWR);
    ASSERT_NE(nullptr, both);
    EXPECT_EQ('a', fgetc(both));
    // Standard C needs a seek between a read and a write on the same update stream, so fseek by 0
    // comes before fputc.
    fseek(both, 0, SEEK_CUR);
    EXPECT_EQ('Z', fputc('Z', both));
    fclose(both);
    EXPECT_EQ("aZc", root.read("/data/f")) << "not truncated";

    FILE* appended = cv_open_stream(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_NE(nullptr, appended);
    fputs("!", appended);
    fclose(appended);
    EXPECT_EQ("aZc!", root.read("/data/f"));
}

TEST(Stream, RefusesWhatItCannotOpen) {
    cvtest::DeviceRoot root;
    root.write("/data/f", "abc");
    const std::string path = root.path("/data/f");
    errno = 0;
    EXPECT_EQ(nullptr, cv_open_stream(root.path("/data/missing").c_str(), O_RDONLY));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ(nullptr, cv_open_stream(path.c_str(), O_RDWR | O_CREAT));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(nullptr, cv_open_stream(path.c_str(), O_RDONLY | O_APPEND));
    EXPECT_EQ(EINVAL, errno);
}

TEST(Stream, ATerminalNeverBecomesTheControllingOne) {
    cvtest::DeviceRoot root;
    const cvtest::FakeSerialLine line(root, "/dev/ttyO3");
    const std::string path = root.path("/dev/ttyO3");
    for (int flags : {O_RDONLY, O_RDWR}) {
        EXPECT_FALSE(cvtest::takesControllingTerminal([&] {
            // _exit(2) ends the process running this lambda when the open fails.
            if (cv_open_stream(path.c_str(), flags) == nullptr) _exit(2);
        })) << flags;
    }
}

} // namespace
