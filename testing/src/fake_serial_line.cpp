/*
 * Gives tests a fake serial device: a pseudo-terminal whose slave is linked at a path under the
 * device root, while a reader thread collects whatever the unit under test writes. Each chunk read
 * is appended to the received bytes, waiters are woken, and the responder, if one is set, is
 * called with the chunk. Replies go back through send(), which records how many bytes had been
 * received at that moment. Shared state is guarded by mMutex, and the responder runs outside it.
 */
#include "cvtest/fake_serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace cvtest {

FakeSerialLine::FakeSerialLine(const DeviceRoot& root, std::string_view devicePath) {
    mMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // grantpt and unlockpt must succeed before the slave can be opened.
    if (mMaster < 0 || grantpt(mMaster) != 0 || unlockpt(mMaster) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const char* slaveName = ptsname(mMaster);
    if (slaveName == nullptr) throw std::runtime_error("no pseudo-terminal slave");
    mSlave = open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mSlave < 0) throw std::runtime_error("cannot open the pseudo-terminal slave");
    mLink = root.path(devicePath);
    std::filesystem::create_directories(mLink.parent_path());
    // Removing first lets create_symlink replace a link left at the same path.
    std::filesystem::remove(mLink);
    mSlaveName = slaveName;
    std::filesystem::create_symlink(mSlaveName, mLink);
    if (pipe2(mStop, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    // Started last, once every descriptor it polls exists.
    mReader = std::thread([this] { run(); });
}

FakeSerialLine::~FakeSerialLine() {
    // Wakes the reader's poll so that join can return.
    const char quit = 'q';
    (void)!write(mStop[1], &quit, 1);
    mReader.join();
    close(mStop[0]);
    close(mStop[1]);
    close(mSlave);
    close(mMaster);
    // The line's number may go to the next line made: a link left behind would reach it.
    std::error_code error;
    // The link is removed only while it still points at this line's slave.
    if (std::filesystem::read_symlink(mLink, error) == mSlaveName) {
        std::filesystem::remove(mLink, error);
    }
}

void FakeSerialLine::setResponder(Responder responder) {
    std::lock_guard<std::mutex> lock(mMutex);
    mResponder = std::move(responder);
}

void FakeSerialLine::send(const Bytes& bytes) {
    {
        // Counted first: once the unit has read them, they are in the count.
        std::lock_guard<std::mutex> lock(mMutex);
        mSent += bytes.size();
        // Each Answer pairs the bytes with the count received so far, so a test can check what the
        // unit had written before each reply.
        mAnswers.push_back({mReceived.size(), bytes});
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(mMaster, bytes.data() + done, bytes.size() - done);
        // Stops on a failed or zero-length write; the bytes stay counted in mSent.
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

FakeSerialLine::Bytes FakeSerialLine::received() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mReceived;
}

size_t FakeSerialLine::receivedCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mReceived.size();
}

size_t FakeSerialLine::sentCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSent;
}

std::vector<FakeSerialLine::Answer> FakeSerialLine::answers(size_t first) const {
    std::lock_guard<std::mutex> lock(mMutex);
    if (first >= mAnswers.size()) return {};
    return {mAnswers.begin() + static_cast<std::ptrdiff_t>(first), mAnswers.end()};
}

size_t FakeSerialLine::answerCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mAnswers.size();
}

bool FakeSerialLine::isControllingTerminal() const {
    // tcgetsid fails unless the terminal is some session's controlling terminal.
    return tcgetsid(mMaster) >= 0;
}

bool FakeSerialLine::waitForReceived(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mMutex);
    // Counts all bytes since the line was made, not since the last call; returns false if the
    // timeout passes first.
    return mArrived.wait_for(lock, timeout, [&] { return mReceived.size() >= count; });
}

void FakeSerialLine::run() {
    pollfd fds[2] = {{mMaster, POLLIN, 0}, {mStop[0], POLLIN, 0}};
    uint8_t buffer[4096];
    for (;;) {
        if (poll(fds, 2, -1) < 0) continue;
        // Stop is checked before data, so bytes still pending at shutdown are not read.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const ssize_t n = read(mMaster, buffer, sizeof(buffer));
        if (n <= 0) continue;
        const Bytes chunk(buffer, buffer + n);
        Responder responder;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mReceived.insert(mReceived.end(), chunk.begin(), chunk.end());
            // The responder is copied under the lock and called after release, so it can call
            // send() and the locked accessors without deadlock, and setResponder may replace it
            // meanwhile.
            responder = mResponder;
        }
        mArrived.notify_all();
        if (responder) responder(chunk);
    }
}

} // namespace cvtest
