/*
 * Records the text lines that the unit under test writes into a named pipe under the device root.
 * A reader thread waits on the pipe and on a stop pipe; when data arrives it drains it under
 * mMutex, splits off complete lines with the time they were read and wakes waitForLines. lines()
 * and texts() drain pending data themselves, so they see everything already written without
 * waiting for the thread.
 */
#include "cvtest/fifo_recorder.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace cvtest {

// O_NONBLOCK lets the drain loop end once the pipe is empty instead of waiting; the FIFO must
// already exist, since open is not asked to create it.
FifoRecorder::FifoRecorder(const DeviceRoot& root, std::string_view devicePath)
    : mFd(open(root.path(devicePath).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {
    if (mFd < 0) throw std::runtime_error("cannot open FIFO " + root.path(devicePath));
    if (pipe2(mStop, O_CLOEXEC) != 0) {
        close(mFd);
        throw std::runtime_error("pipe");
    }
    mReader = std::thread([this] { run(); });
}

FifoRecorder::~FifoRecorder() {
    const char quit = 'q';
    // Retried when interrupted, so the reader gets the wake-up it needs to exit.
    while (write(mStop[1], &quit, 1) < 0 && errno == EINTR) {
    }
    mReader.join();
    close(mStop[0]);
    close(mStop[1]);
    close(mFd);
}

void FifoRecorder::run() {
    pollfd fds[] = {{mFd, POLLIN, 0}, {mStop[0], POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents & POLLIN) {
            std::lock_guard<std::mutex> lock(mMutex);
            // Data is read before stop is checked, so bytes that arrive along with the stop
            // request are still recorded.
            readPendingLocked();
            mArrived.notify_all();
        }
        if (fds[1].revents & POLLIN) return;
    }
}

void FifoRecorder::readPendingLocked() const {
    const Clock::time_point now = Clock::now();
    char buf[4096];
    ssize_t n;
    while ((n = read(mFd, buf, sizeof(buf))) > 0)
        mPartial.append(buf, static_cast<size_t>(n));
    size_t end;
    // Text after the last newline waits in mPartial for its newline, and lines from one drain
    // share one time: "a\nb\nc" yields "a" and "b" and keeps "c".
    while ((end = mPartial.find('\n')) != std::string::npos) {
        mLines.push_back({now, mPartial.substr(0, end)});
        mPartial.erase(0, end + 1);
    }
}

std::vector<FifoRecorder::Line> FifoRecorder::lines() const {
    std::lock_guard<std::mutex> lock(mMutex);
    readPendingLocked();
    return mLines;
}

std::vector<std::string> FifoRecorder::texts() const {
    std::lock_guard<std::mutex> lock(mMutex);
    readPendingLocked();
    std::vector<std::string> texts;
    for (const Line& line : mLines)
        texts.push_back(line.text);
    return texts;
}

bool FifoRecorder::waitForLines(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return mArrived.wait_for(lock, timeout, [&] { return mLines.size() >= count; });
}

} // namespace cvtest
