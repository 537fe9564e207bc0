#include "fw_log_relay.h"

#include <android-base/unique_fd.h>
#include <errno.h>
#include <fcntl.h>
#include <inttypes.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "cv/clock.h"
#include "cv/stream.h"

namespace wlanlog {

namespace {

using android::base::unique_fd;

constexpr size_t kChunkSize = 1024;
constexpr uint64_t kOpenRetryMs = 5000;
constexpr time_t kClientTimeoutSeconds = 30;
constexpr uint64_t kClientTimeoutMs = static_cast<uint64_t>(kClientTimeoutSeconds) * 1000;
// What a client still sends after the end of the file is read away up to this much at a time.
constexpr size_t kEndReadSize = 16 * 1024;
// Each byte read away counts as this much of the wait for the client's close, besides the time
// that passes: a client that never stops sending cannot hold the relay even where reading takes
// no time on the clock (the tests' virtual clock). 30 MB at most are read away.
constexpr uint64_t kEndNsPerByte = 1000;

void printError(const char* text) {
    printf("FW LOGGER ERROR: %s\r\n", text);
}

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

class Relay {
  public:
    explicit Relay(const char* logPath) : mLogPath(logPath) {}

    // Listens on every local address at `port`; false after printing why not.
    bool listenOn(int port);
    // Passes until the end of the log file; the exit status.
    int run();

  private:
    // False when the new client's receive time-out cannot be set.
    bool acceptClient();
    // Waits for the client's byte that asks for the next chunk.
    void gate();
    void send(const char* data, size_t size);
    // Ends the connection so that every byte sent still arrives.
    void closeClient();
    // Ends the run at the end of the log file or a read error.
    int finish();

    const char* const mLogPath; // set in ctor, never changes
    unique_fd mListener;        // open while the server flag is set
    unique_fd mClient;          // open while a client is connected
    std::unique_ptr<FILE, FileCloser> mLog;
    int64_t mTotal = 0;
};

bool Relay::listenOn(int port) {
    unique_fd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.get() < 0) {
        printError("opening socket\r\n");
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener.get(), 1) != 0) {
        printError("on binding\r\n");
        return false;
    }
    fcntl(listener.get(), F_SETFL, fcntl(listener.get(), F_GETFL) | O_NONBLOCK);
    mListener = std::move(listener);
    return true;
}

bool Relay::acceptClient() {
    mClient.reset(accept4(mListener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (mClient.get() < 0) return true;
    printf("Client connected!\r\n");
    const timeval timeout{kClientTimeoutSeconds, 0};
    if (setsockopt(mClient.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0) {
        printError("failed to set timeout for recv\r\n");
        mClient.reset();
        mListener.reset();
        return false;
    }
    return true;
}

void Relay::gate() {
    char request;
    // 0 (the client shut its side down) is no failure; no byte within the time-out is.
    if (cv_wait_readable(mClient.get(), kClientTimeoutMs) != 1 ||
        recv(mClient.get(), &request, 1, 0) < 0) {
        printError("Client disconnected");
        mClient.reset();
    }
}

void Relay::send(const char* data, size_t size) {
    while (size > 0) {
        // A client that stops reading for the time-out is dropped rather than holding the relay.
        const ssize_t sent = ::send(mClient.get(), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        const int error = sent < 0 ? errno : 0;
        if (error == EAGAIN && cv_wait_writable(mClient.get(), kClientTimeoutMs) == 1) continue;
        if (sent < 0) {
            if (error == EPIPE) printError("sigpipe caught!\r\n");
            printf("Send failed! %d %d\n", static_cast<int>(size), mClient.get());
            mClient.reset();
            return;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
}

void Relay::closeClient() {
    // Closing with request bytes unread would reset the connection and drop what is still on
    // its way: the sending side ends first, then what the client still sends is read away until
    // it closes, for at most the receive time-out in all. Queued bytes are read without a
    // pause; only a read that found nothing waits.
    shutdown(mClient.get(), SHUT_WR);
    const uint64_t deadline = cv_clock_now_ns() + kClientTimeoutMs * 1000000u;
    uint64_t readNs = 0; // counted for the bytes read away
    char unread[kEndReadSize];
    for (;;) {
        const uint64_t now = cv_clock_now_ns() + readNs; // the bytes read away counted in
        if (now >= deadline) break;
        const ssize_t n = recv(mClient.get(), unread, sizeof(unread), MSG_DONTWAIT);
        if (n > 0) {
            readNs += static_cast<uint64_t>(n) * kEndNsPerByte;
            continue;
        }
        if (n == 0) break; // the client closed, or shut its sending side
        if (errno == EINTR) continue;
        if (errno != EAGAIN) break;
        if (cv_wait_readable(mClient.get(), (deadline - now + 999999u) / 1000000u) != 1) break;
    }
    mClient.reset();
}

int Relay::finish() {
    const bool failed = ferror(mLog.get()) != 0;
    printf("\n EOF encountered \n\n\n");
    mLog.reset();
    if (mClient.get() >= 0) closeClient();
    return failed ? 1 : 0;
}

int Relay::run() {
    for (;;) {
        if (mListener.get() >= 0 && mClient.get() < 0 && !acceptClient()) return 1;
        if (!mLog) {
            cv_sleep_ms(kOpenRetryMs);
            mLog.reset(cv_open_stream(mLogPath, O_RDONLY));
            if (mLog) printf("\n Opened file %s successfully", mLogPath);
            continue;
        }
        char chunk[kChunkSize + 1] = {};
        const size_t n = fread(chunk, 1, kChunkSize, mLog.get());
        mTotal += static_cast<int64_t>(n);
        printf("\n read_file : ret=%d, total=%" PRId64 "\n", static_cast<int>(n), mTotal);
        if (mClient.get() >= 0) gate();
        if (n > 0 && mClient.get() >= 0) send(chunk, n);
        // A read error ends the run as the end of the file does, but as a failure.
        if (feof(mLog.get()) || ferror(mLog.get())) return finish();
    }
}

} // namespace

bool parsePort(const char* text, int* port) {
    errno = 0;
    const long value = strtol(text, nullptr, 10);
    if (errno == ERANGE || value < 0 || value > 65535) return false;
    *port = static_cast<int>(value);
    return true;
}

int runRelay(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "Usage: ./fwlogrelay [listen port] [log file]\n");
        return 1;
    }
    // Each message reaches a pipe when it is printed, as on a terminal.
    setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // A vanished client or reader of the output fails its write instead of ending the relay.
    signal(SIGPIPE, SIG_IGN);
    int port = 0;
    if (!parsePort(argv[1], &port)) {
        printError("on binding\r\n");
        return 1;
    }
    Relay relay(argv[2]);
    if (port != 0 && !relay.listenOn(port)) return 1;
    return relay.run();
}

} // namespace wlanlog
