// fwlogrelay's waits, run in the test process on the virtual clock so that the time each run
// took can be read: 5 seconds before the log file is opened, then 30 seconds for each wait that
// times out (a request byte, room to send, the client's close at the end). The end of a run also
// on the real clock, switched to once the log file is open.
#include <android-base/file.h>
#include <android-base/unique_fd.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "cv/clock.h"
#include "cvtest/device_root.h"
#include "fw_log_relay.h"
#include "relay_client.h"

namespace {

using android::base::unique_fd;
using relaytest::connectClient;
using relaytest::receiveAll;

using std::chrono::seconds;

constexpr uint64_t kOpenMs = 5000;
constexpr uint64_t kTimeOutMs = 30000;

class RelayTimeOuts : public ::testing::Test {
  protected:
    RelayTimeOuts() : port(relaytest::freePort()) {
        root.makeFifo("/log");
        cv_clock_set_virtual(1);
    }
    ~RelayTimeOuts() override {
        if (mRelay.joinable()) mRelay.detach(); // a failed test; its process ends with it
        cv_clock_set_virtual(0);
    }

    // Runs the relay on a thread of its own, its standard output going to a file.
    void start() {
        fflush(stdout);
        mSavedStdout.reset(dup(STDOUT_FILENO));
        const unique_fd out(open(root.path("/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        dup2(out.get(), STDOUT_FILENO);
        mRelay = std::thread([this] {
            std::string portText = std::to_string(port), path = root.path("/log");
            char name[] = "fwlogrelay";
            char* argv[] = {name, portText.data(), path.data(), nullptr};
            const uint64_t begin = cv_clock_now_ns();
            mStatus = wlanlog::runRelay(3, argv);
            mElapsedMs = (cv_clock_now_ns() - begin) / 1000000;
            mEnded = true;
        });
    }

    // True once the run has ended, within `limit` of real time.
    bool endsWithin(std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!mEnded && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return mEnded;
    }

    // Waits for the run's end; its exit status. Then `elapsedMs` and `out` hold the run's.
    int finish() {
        mRelay.join();
        fflush(stdout);
        dup2(mSavedStdout.get(), STDOUT_FILENO);
        out = root.read("/out");
        elapsedMs = mElapsedMs;
        return mStatus;
    }

    // Opens the log FIFO for writing once the relay opens it for reading.
    unique_fd openWriter() {
        for (int i = 0; i < 6000; ++i) {
            unique_fd fd(open(root.path("/log").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            if (fd.get() >= 0) {
                fcntl(fd.get(), F_SETFL, 0);
                return fd;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "relay does not open the log file";
        return {};
    }

    // A client asks for far more chunks than the file has, shuts its sending side down if
    // `shutSending`, reads the whole file and closes: on the real clock, the relay reads away
    // the requests left and ends within 2 seconds of the close.
    void askFarAheadThenReadAllAndClose(bool shutSending) {
        start();
        unique_fd client = connectClient(port);
        const int room = 1024 * 1024;
        setsockopt(client.get(), SOL_SOCKET, SO_SNDBUF, &room, sizeof(room));
        // All of them queued at once, before the file has a byte.
        const std::string requests(300 * 1024, 'r');
        ASSERT_EQ(static_cast<ssize_t>(requests.size()),
                  send(client.get(), requests.data(), requests.size(), MSG_DONTWAIT));
        if (shutSending) {
            ASSERT_EQ(0, shutdown(client.get(), SHUT_WR));
        }
        unique_fd writer = openWriter();
        cv_clock_set_virtual(0);
        const std::string data = relaytest::pattern(12 * 1024);
        ASSERT_EQ(static_cast<ssize_t>(data.size()), write(writer.get(), data.data(), data.size()));
        writer.reset();

        const std::string received = receiveAll(client.get());
        client.reset();
        const auto closed = std::chrono::steady_clock::now();
        EXPECT_EQ(0, finish());
        EXPECT_LT(std::chrono::steady_clock::now() - closed, seconds(2));
        EXPECT_EQ(data.size(), received.size());
        EXPECT_TRUE(data == received);
    }

    cvtest::DeviceRoot root;
    const int port;
    uint64_t elapsedMs = 0;
    std::string out;

  private:
    std::thread mRelay;
    unique_fd mSavedStdout;
    int mStatus = -1;
    uint64_t mElapsedMs = 0;
    std::atomic<bool> mEnded{false};
};

TEST_F(RelayTimeOuts, ClientWithoutARequestIsDroppedAfterThirtySeconds) {
    start();
    unique_fd client = connectClient(port);
    unique_fd writer = openWriter();
    ASSERT_EQ(10, write(writer.get(), "0123456789", 10));
    writer.reset();

    EXPECT_EQ(0, finish());
    EXPECT_EQ(kOpenMs + kTimeOutMs, elapsedMs);
    EXPECT_NE(std::string::npos, out.find("FW LOGGER ERROR: Client disconnected\r\n")) << out;
    EXPECT_EQ("", receiveAll(client.get()));
}

TEST_F(RelayTimeOuts, SilentClientIsWaitedForThirtySecondsAtTheEnd) {
    start();
    unique_fd client = connectClient(port);
    unique_fd writer = openWriter();
    ASSERT_EQ(1, send(client.get(), "r", 1, 0));
    ASSERT_EQ(10, write(writer.get(), "0123456789", 10));
    writer.reset();

    EXPECT_EQ(0, finish());
    EXPECT_EQ(kOpenMs + kTimeOutMs, elapsedMs);
    EXPECT_EQ("0123456789", receiveAll(client.get()));
}

// Requests still queued at the end are read away at once, each byte counted as 1 microsecond of
// the 30 seconds; the rest passes waiting for the silent client's close.
TEST_F(RelayTimeOuts, RequestsLeftAtTheEndAreReadAwayAndCountedAgainstTheThirtySeconds) {
    start();
    unique_fd client = connectClient(port);
    constexpr size_t kRequests = 32 * 1024;
    ASSERT_EQ(static_cast<ssize_t>(kRequests),
              send(client.get(), std::string(kRequests, 'r').data(), kRequests, 0));
    unique_fd writer = openWriter();
    const std::string data = relaytest::pattern(2500);
    ASSERT_EQ(2500, write(writer.get(), data.data(), data.size()));
    writer.reset();

    EXPECT_EQ(0, finish());
    // Three chunks took a request each; the wait is made in whole milliseconds, rounded up.
    const uint64_t leftUs = kRequests - 3; // a microsecond for each byte left
    EXPECT_EQ(kOpenMs + kTimeOutMs - leftUs / 1000, elapsedMs);
    EXPECT_TRUE(data == receiveAll(client.get()));
}

TEST_F(RelayTimeOuts, ClientThatAskedFarAheadAndShutItsSideEndsTheRunAtOnce) {
    askFarAheadThenReadAllAndClose(true);
}

TEST_F(RelayTimeOuts, ClientThatAskedFarAheadEndsTheRunWhenItCloses) {
    askFarAheadThenReadAllAndClose(false);
}

// The end wait is bounded as a whole, however fast the client sends: on the real clock, a client
// that never stops sending is let go once 30 MB are read away, long before 30 seconds pass.
TEST_F(RelayTimeOuts, ClientThatNeverStopsSendingCannotHoldTheRelay) {
    start();
    unique_fd client = connectClient(port);
    // Requests without end, from before the first chunk until the relay lets the client go.
    const std::string block(64 * 1024, 'r');
    std::thread requests([fd = client.get(), &block] {
        while (send(fd, block.data(), block.size(), MSG_NOSIGNAL) > 0) {
        }
    });
    unique_fd writer = openWriter();
    cv_clock_set_virtual(0);
    const std::string data = relaytest::pattern(2500);
    EXPECT_EQ(2500, write(writer.get(), data.data(), data.size()));
    writer.reset();

    const std::string received = receiveAll(client.get(), true);
    const bool ended = endsWithin(seconds(10));
    shutdown(client.get(), SHUT_RDWR);
    requests.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(0, finish());
    EXPECT_TRUE(data == received) << received.size();
}

TEST_F(RelayTimeOuts, ClientThatStopsReadingIsDroppedAfterThirtySecondsWithoutRoom) {
    start();
    // A small receive buffer, never read, and a file far larger than both sockets' buffers.
    unique_fd client = connectClient(port, 4096);
    constexpr size_t kChunks = 8192; // 8 MiB, beyond the 4 MiB a send buffer grows to
    ASSERT_EQ(static_cast<ssize_t>(kChunks),
              send(client.get(), std::string(kChunks, 'r').data(), kChunks, 0));
    unique_fd writer = openWriter();
    std::thread feeder([&writer] {
        const std::string data = relaytest::pattern(kChunks * 1024);
        EXPECT_EQ(static_cast<ssize_t>(data.size()), write(writer.get(), data.data(), data.size()));
        writer.reset();
    });

    EXPECT_EQ(0, finish());
    feeder.join();
    EXPECT_EQ(kOpenMs + kTimeOutMs, elapsedMs);
    EXPECT_NE(std::string::npos, out.find("Send failed! ")) << out.substr(0, 2000);
    EXPECT_EQ(std::string::npos, out.find("Client disconnected"));
    EXPECT_NE(std::string::npos, out.find("\n EOF encountered \n\n\n"));
}

} // namespace
