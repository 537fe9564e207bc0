/*
 * Replays the unit's side of a recorded serial exchange straight onto the port and checks the fake
 * engine's answers byte by byte. The helpers do one byte of non-blocking I/O at a time; when the
 * port would block they wait in poll, and a wait longer than kAnswerWaitMs is thrown as a quiet
 * line. The constructor opens the port and sets it raw before replay runs. Replay first proves the
 * line is quiet for each empty read, then interleaves writes and expected reads at each answer's
 * `after` offset, and finally waits until the fake line has counted every byte written.
 */
#include "line_floor.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>

#include "line_model.h"

namespace fz::bench {

namespace {

constexpr char kPort[] = "/dev/ttyO3";
// Far above any answer's time: the engine answered the same bytes for the road.
constexpr int kAnswerWaitMs = 2000;

// Reads errno when it is called, so it must run right after the call that failed.
[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), "line floor: " + what);
}

void await(int fd, short events) {
    pollfd p{fd, events, 0};
    // TEMP_FAILURE_RETRY restarts poll when a signal interrupts it.
    const int ready = TEMP_FAILURE_RETRY(poll(&p, 1, kAnswerWaitMs));
    if (ready < 0) fail("poll");
    if (ready == 0) throw std::runtime_error("line floor: the line went quiet");
}

void writeByte(int fd, uint8_t byte) {
    for (;;) {
        const ssize_t n = TEMP_FAILURE_RETRY(write(fd, &byte, 1));
        if (n == 1) return;
        // EAGAIN only means the port's buffer is full, so the same byte is retried once POLLOUT is
        // reported.
        if (n < 0 && errno != EAGAIN) fail("write");
        await(fd, POLLOUT);
    }
}

uint8_t readByte(int fd) {
    for (;;) {
        uint8_t byte = 0;
        const ssize_t n = TEMP_FAILURE_RETRY(read(fd, &byte, 1));
        if (n == 1) return byte;
        // A read of zero bytes (end of file) fails, and so does any error other than EAGAIN.
        if (n == 0 || errno != EAGAIN) fail("read");
        await(fd, POLLIN);
    }
}

} // namespace

LineFloor::LineFloor(const cvtest::DeviceRoot& root, const cvtest::FakeSerialLine& line)
    : mLine(line),
      mFd(TEMP_FAILURE_RETRY(
              open(root.path(kPort).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))) {
    termios settings{};
    // tcgetattr runs only if open succeeded, because `||` short-circuits.
    if (mFd < 0 || tcgetattr(mFd, &settings) != 0) fail("open the port");
    // Raw mode turns off echo, line editing and byte translation, so every byte passes through
    // unchanged.
    cfmakeraw(&settings);
    if (tcsetattr(mFd, TCSANOW, &settings) != 0) fail("raw set-up");
}

void LineFloor::replay(int emptyReads, const Transcript& transcript) {
    const auto waitMs = static_cast<int>(emptyReadMs(Transport::kSerial));
    for (int i = 0; i < emptyReads; ++i) {
        uint8_t byte = 0;
        pollfd p{mFd.get(), POLLIN, 0};
        // Each empty read must find no byte (the read fails) and must see poll time out after
        // waitMs, so each one costs waitMs of real time.
        if (TEMP_FAILURE_RETRY(read(mFd.get(), &byte, 1)) >= 0 ||
            TEMP_FAILURE_RETRY(poll(&p, 1, waitMs)) != 0) {
            throw std::runtime_error("line floor: the line was not quiet");
        }
    }
    // Taken before any write, so that start + written is the count the line must reach.
    const size_t start = mLine.receivedCount();
    size_t written = 0;
    for (const cvtest::FakeSerialLine::Answer& answer : transcript.answers) {
        // For example, an answer with after = 10 writes unit bytes 0..9 and then reads that
        // answer; a following answer with the same `after` writes nothing more before its read.
        for (; written < answer.after; ++written)
            writeByte(mFd, transcript.unit.at(written));
        for (const uint8_t expected : answer.bytes) {
            if (readByte(mFd) != expected)
                throw std::runtime_error("line floor: the engine answered otherwise");
        }
    }
    // Unit bytes that come after the last answer get no reply to wait for.
    for (; written < transcript.unit.size(); ++written)
        writeByte(mFd, transcript.unit[written]);
    if (!mLine.waitForReceived(start + written, std::chrono::milliseconds(kAnswerWaitMs)))
        throw std::runtime_error("line floor: the line did not take every byte");
}

} // namespace fz::bench
