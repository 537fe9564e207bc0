// fwlogrelay as a program in a child process, on the virtual clock, with test clients over
// loopback. A FIFO as the log file makes the passes deterministic: the relay's open waits for
// the writer, and a chunk is read once the test has written it. On the virtual clock the relay's
// wait for a request byte passes its 30 seconds at once when no byte is there: clients send their
// requests before the chunk they ask for is written.
#include <android-base/unique_fd.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "cvtest/child.h"
#include "cvtest/device_root.h"
#include "cvtest/fake_serial_line.h"
#include "relay_client.h"

namespace {

using android::base::unique_fd;
using relaytest::connectClient;
using relaytest::freePort;
using relaytest::receiveAll;
using relaytest::reset;
using std::chrono::milliseconds;
using std::chrono::seconds;
using SteadyClock = std::chrono::steady_clock;

constexpr milliseconds kLimit = seconds(30);

const std::map<std::string, std::string> kVirtualClock = {{"CV_VIRTUAL_CLOCK", "1"}};

// The line the relay prints for a chunk of `n` bytes read.
std::string readReport(size_t n, int total) {
    return "\n read_file : ret=" + std::to_string(n) + ", total=" + std::to_string(total) + "\n";
}

const std::string kEof = "\n EOF encountered \n\n\n";

// A log file that fits in the relay's send buffer but not in a 4 KiB receive buffer.
constexpr size_t kEndSize = 12 * 1024;

class RelayProgram : public ::testing::Test {
  protected:
    RelayProgram() : port(freePort()) { root.makeFifo("/log"); }

    cvtest::Child start(const std::string& port) {
        return cvtest::Child::start({FWLOGRELAY, port, root.path("/log")}, {kVirtualClock, {}, {}});
    }

    // Opens the FIFO for writing once the relay opens it for reading.
    unique_fd openWriter() {
        const auto deadline = SteadyClock::now() + kLimit;
        while (SteadyClock::now() < deadline) {
            unique_fd fd(open(root.path("/log").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            if (fd.get() >= 0) return fd;
            std::this_thread::sleep_for(milliseconds(5));
        }
        ADD_FAILURE() << "relay does not open the log file";
        return {};
    }

    // Writes the file's last bytes and closes it: the relay reads them and reaches the end.
    static void feedLast(unique_fd& writer, const std::string& chunk) {
        ASSERT_EQ(static_cast<ssize_t>(chunk.size()),
                  write(writer.get(), chunk.data(), chunk.size()));
        writer.reset();
    }

    // Writes a whole chunk and waits until the relay has read it.
    void feed(cvtest::Child& relay, int writer, const std::string& chunk, int total) {
        ASSERT_EQ(static_cast<ssize_t>(chunk.size()), write(writer, chunk.data(), chunk.size()));
        ASSERT_TRUE(relay.waitForOutput(readReport(chunk.size(), total), kLimit)) << relay.out();
    }

    void expectExit(cvtest::Child& relay, int status) {
        ASSERT_TRUE(relay.wait(kLimit));
        EXPECT_EQ(status, relay.result().exitCode) << relay.out();
    }

    // A first client is accepted and sends no request while a second waits in the listening
    // queue; `drop`, if any, runs on the first before the first chunk is written, and the relay
    // must drop it within `limit`; `check`, if any, runs on it at the end. The second client
    // gets the later chunk.
    using ClientStep = std::function<void(unique_fd&)>;
    void dropFirstClientThenServeTheNext(const ClientStep& drop, const ClientStep& check,
                                         milliseconds limit) {
        cvtest::Child relay = start(std::to_string(port));
        unique_fd first = connectClient(port);
        unique_fd writer = openWriter();
        ASSERT_TRUE(relay.waitForOutput("Client connected!\r\n", kLimit)) << relay.out();
        unique_fd second = connectClient(port);
        if (drop) drop(first);
        feed(relay, writer.get(), std::string(1024, 'a'), 1024);
        ASSERT_TRUE(relay.waitForOutput("FW LOGGER ERROR: Client disconnected\r\n", limit))
                << relay.out();
        ASSERT_EQ(1, ::send(second.get(), "g", 1, 0));
        feedLast(writer, std::string(10, 'b'));

        EXPECT_EQ(std::string(10, 'b'), receiveAll(second.get()));
        if (check) check(first);
        second.reset();
        expectExit(relay, 0);
        EXPECT_TRUE(relay.waitForOutput("Client connected!\r\n", milliseconds(0))) << relay.out();
    }

    cvtest::DeviceRoot root;
    const int port;
};

struct BadStart {
    std::vector<std::string> args;
    std::string out;
    std::string err;
};

TEST(RelayStart, RefusesMissingArgumentsAndPortsOutOfRange) {
    const std::string usage = "Usage: ./fwlogrelay [listen port] [log file]\n";
    const std::string binding = "FW LOGGER ERROR: on binding\r\n\r\n";
    const BadStart cases[] = {
            {{}, "", usage},
            {{"0"}, "", usage},
            {{"65536", "/nonexistent"}, binding, ""},
            {{"-1", "/nonexistent"}, binding, ""},
            {{"99999999999999999999", "/nonexistent"}, binding, ""},
    };
    for (const BadStart& c : cases) {
        std::vector<std::string> argv = {FWLOGRELAY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const cvtest::ChildResult result = cvtest::runChild(argv, kVirtualClock, kLimit);
        EXPECT_EQ(1, result.exitCode) << argv.size();
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ(c.err, result.err);
    }
}

struct FileCase {
    const char* port; // "0" or text without a number: no server
    size_t size;
    std::string reads;
};

TEST(RelayWithoutServer, ReadsTheFileToItsEndInChunks) {
    const FileCase cases[] = {
            {"0", 2500, readReport(1024, 1024) + readReport(1024, 2048) + readReport(452, 2500)},
            {"none", 2048, readReport(1024, 1024) + readReport(1024, 2048) + readReport(0, 2048)},
            {"0", 0, readReport(0, 0)},
    };
    cvtest::DeviceRoot root;
    for (const FileCase& c : cases) {
        const std::string file = root.path("/log");
        root.write("/log", std::string(c.size, 'x'));
        const cvtest::ChildResult result =
                cvtest::runChild({FWLOGRELAY, c.port, file}, kVirtualClock, kLimit);
        EXPECT_EQ(0, result.exitCode) << c.size;
        EXPECT_EQ("\n Opened file " + file + " successfully" + c.reads + kEof, result.out);
    }
}

TEST(RelayWithoutServer, ReadErrorEndsTheRunWithStatus1) {
    cvtest::DeviceRoot root;
    root.makeDir("/log");
    const cvtest::ChildResult result =
            cvtest::runChild({FWLOGRELAY, "0", root.path("/log")}, kVirtualClock, kLimit);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("\n Opened file " + root.path("/log") + " successfully" + readReport(0, 0) + kEof,
              result.out);
}

TEST(RelayWithoutServer, LogFileThatAppearsLateIsOpened) {
    cvtest::DeviceRoot root;
    const std::string file = root.path("/late");
    cvtest::Child relay = cvtest::Child::start({FWLOGRELAY, "0", file}, {kVirtualClock, {}, {}});
    EXPECT_FALSE(relay.wait(milliseconds(300))) << relay.out();
    root.write("/late.tmp", "abc");
    ASSERT_EQ(0, rename(root.path("/late.tmp").c_str(), file.c_str()));
    ASSERT_TRUE(relay.wait(kLimit));
    EXPECT_EQ(0, relay.result().exitCode);
    EXPECT_EQ("\n Opened file " + file + " successfully" + readReport(3, 3) + kEof, relay.out());
}

// Started as a service is, in a session of its own without a controlling terminal, with a
// terminal as its log file: the relay reads it but does not make it its controlling terminal.
TEST(RelayWithoutServer, TerminalAsTheLogFileIsNotTakenAsControllingTerminal) {
    cvtest::DeviceRoot root;
    cvtest::FakeSerialLine line(root, "/dev/ttyLOG");
    cvtest::ChildOptions service{kVirtualClock, {}, {}};
    service.newSession = true;
    cvtest::Child relay =
            cvtest::Child::start({FWLOGRELAY, "0", root.path("/dev/ttyLOG")}, service);
    // One line of a whole chunk, then the end of file at the start of the next line.
    cvtest::FakeSerialLine::Bytes text(1023, 'x');
    text.push_back('\n');
    line.send(text);
    ASSERT_TRUE(relay.waitForOutput(readReport(1024, 1024), kLimit)) << relay.out();
    EXPECT_FALSE(line.isControllingTerminal());
    line.send({4});
    ASSERT_TRUE(relay.wait(kLimit));
    EXPECT_EQ(0, relay.result().exitCode) << relay.out();
    EXPECT_NE(std::string::npos, relay.out().find(readReport(0, 1024) + kEof)) << relay.out();
}

TEST_F(RelayProgram, ClientThatAsksForEveryChunkGetsTheFileInOrder) {
    cvtest::Child relay = start(std::to_string(port));
    // Connected before the relay opens the log file, so accepted before the first chunk.
    unique_fd client = connectClient(port);
    unique_fd writer = openWriter();
    std::string data(3000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 256);
    ASSERT_EQ(3, ::send(client.get(), "abc", 3, 0));
    ASSERT_EQ(3000, write(writer.get(), data.data(), data.size()));
    writer.reset();

    EXPECT_EQ(data, receiveAll(client.get()));
    client.reset();
    expectExit(relay, 0);
    EXPECT_NE(std::string::npos, relay.out().find("Client connected!\r\n"));
    EXPECT_NE(std::string::npos, relay.out().find(readReport(1024, 1024) + readReport(1024, 2048) +
                                                  readReport(952, 3000) + kEof));
}

TEST_F(RelayProgram, ChunksReadWithoutAClientNeverReachALaterOne) {
    cvtest::Child relay = start(std::to_string(port));
    unique_fd writer = openWriter();
    const std::string first(1024, '1'), second(1024, '2'), third(100, '3');
    feed(relay, writer.get(), first, 1024);
    ASSERT_EQ(std::string::npos, relay.out().find("Client connected!"));
    // Accepted before the second or the third chunk is read; it asks for both.
    unique_fd client = connectClient(port);
    ASSERT_EQ(2, ::send(client.get(), "go", 2, 0));
    feed(relay, writer.get(), second, 2048);
    const bool beforeSecond =
            relay.out().find("Client connected!") < relay.out().find(readReport(1024, 2048));
    feedLast(writer, third);

    EXPECT_EQ(beforeSecond ? second + third : third, receiveAll(client.get()));
    client.reset();
    expectExit(relay, 0);
}

TEST_F(RelayProgram, ClientResetBeforeItsRequestLosesTheChunkAndTheNextClientIsServed) {
    dropFirstClientThenServeTheNext([](unique_fd& first) { reset(first); }, nullptr, kLimit);
}

TEST_F(RelayProgram, ClientSilentForThirtySecondsIsDroppedAndTheNextIsServed) {
    // On the virtual clock the 30 seconds pass at once; the silent client sees its end.
    dropFirstClientThenServeTheNext(
            nullptr, [](unique_fd& first) { EXPECT_EQ("", receiveAll(first.get())); }, seconds(10));
}

TEST_F(RelayProgram, ClientThatShutsItsSendingSideIsStillServed) {
    cvtest::Child relay = start(std::to_string(port));
    unique_fd client = connectClient(port);
    unique_fd writer = openWriter();
    ASSERT_EQ(1, ::send(client.get(), "x", 1, 0));
    ASSERT_EQ(0, shutdown(client.get(), SHUT_WR)); // every later request receives 0 bytes
    const std::string data(2500, 'd');
    ASSERT_EQ(2500, write(writer.get(), data.data(), data.size()));
    writer.reset();

    EXPECT_EQ(data, receiveAll(client.get()));
    expectExit(relay, 0);
    EXPECT_EQ(std::string::npos, relay.out().find("Client disconnected")) << relay.out();
}

TEST_F(RelayProgram, RequestsLeftUnreadAtTheEndLoseNoByte) {
    cvtest::Child relay = start(std::to_string(port));
    unique_fd client = connectClient(port, 4096);
    unique_fd writer = openWriter();
    // More requests than chunks, at once; the file outgrows what the client's small receive
    // buffer takes, so the rest waits in the relay's send buffer when the end is reached.
    ASSERT_EQ(32, ::send(client.get(), std::string(32, 'r').data(), 32, 0));
    const std::string data = relaytest::pattern(kEndSize);
    ASSERT_EQ(static_cast<ssize_t>(data.size()), write(writer.get(), data.data(), data.size()));
    writer.reset();
    // The client stays silent and open: the relay ends within its time-out all the same.
    expectExit(relay, 0);

    const std::string received = receiveAll(client.get());
    EXPECT_EQ(data.size(), received.size());
    EXPECT_TRUE(data == received);
}

TEST_F(RelayProgram, ClientThatKeepsSendingAfterTheEndCannotHoldTheRelay) {
    cvtest::Child relay = start(std::to_string(port));
    unique_fd client = connectClient(port);
    unique_fd writer = openWriter();
    // Requests without end, from before the first chunk until after the end of the file: the
    // relay always has bytes to read, so only a time-out for the whole end wait lets it go.
    const std::string block(1024, 'r');
    ASSERT_EQ(1024, ::send(client.get(), block.data(), block.size(), 0));
    std::thread requests([fd = client.get(), &block] {
        while (::send(fd, block.data(), block.size(), MSG_NOSIGNAL) > 0) {
        }
    });
    const std::string data = relaytest::pattern(2500);
    ASSERT_EQ(2500, write(writer.get(), data.data(), data.size()));
    writer.reset();

    const std::string received = receiveAll(client.get(), true);
    const bool ended = relay.wait(seconds(10));
    if (!ended) relay.kill(SIGKILL);
    shutdown(client.get(), SHUT_RDWR);
    requests.join();
    ASSERT_TRUE(ended) << relay.out();
    EXPECT_EQ(0, relay.result().exitCode);
    EXPECT_TRUE(data == received) << received.size() << relay.out();
}

TEST_F(RelayProgram, ClientGoneWhileSendingIsCaughtAsSigpipeAndTheRunGoesOn) {
    cvtest::Child relay = start(std::to_string(port));
    unique_fd client = connectClient(port);
    unique_fd writer = openWriter();
    // Requests for later chunks, then a close with nothing unread: the first chunk reaches a
    // closed socket, whose reset makes the next send fail with EPIPE.
    ASSERT_EQ(20, ::send(client.get(), std::string(20, 'r').data(), 20, 0));
    client.reset();
    const std::string chunk(1024, 'c');
    int total = 0;
    while (relay.out().find("Send failed!") == std::string::npos && total < 20 * 1024) {
        total += 1024;
        feed(relay, writer.get(), chunk, total);
    }
    writer.reset();

    expectExit(relay, 0);
    EXPECT_EQ(0, relay.result().signal);
    EXPECT_NE(std::string::npos,
              relay.out().find("FW LOGGER ERROR: sigpipe caught!\r\n\r\nSend failed! 1024 "))
            << relay.out();
    EXPECT_NE(std::string::npos, relay.out().find(kEof));
}

} // namespace
