// Test clients of fwlogrelay over loopback.
#pragma once

#include <android-base/unique_fd.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>

namespace relaytest {

using android::base::unique_fd;

// A loopback port that nothing listens on now.
inline int freePort() {
    unique_fd probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (bind(probe.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ADD_FAILURE() << "no free port";
    }
    return ntohs(address.sin_port);
}

// Connects to the relay once it listens (within 30 s); a `receiveBuffer` other than 0 is set
// before connecting.
inline unique_fd connectClient(int port, int receiveBuffer = 0) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        unique_fd client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const timeval timeout{30, 0};
        setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        if (receiveBuffer != 0) {
            setsockopt(client.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        }
        if (connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
            return client;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "relay does not listen on " << port;
    return {};
}

// Everything the client receives until the relay ends the connection: with its end, or with a
// reset when `resetAllowed`.
inline std::string receiveAll(int client, bool resetAllowed = false) {
    std::string data;
    char buf[4096];
    ssize_t n;
    while ((n = recv(client, buf, sizeof(buf), 0)) > 0)
        data.append(buf, static_cast<size_t>(n));
    if (!(resetAllowed && n < 0 && errno == ECONNRESET)) {
        EXPECT_EQ(0, n) << "connection not ended: " << strerror(errno);
    }
    return data;
}

// Closes the connection with a reset.
inline void reset(unique_fd& client) {
    const linger abort{1, 0};
    setsockopt(client.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
    client.reset();
}

// A log file's bytes that show where each one belongs.
inline std::string pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(i * 13 + i / 512);
    return data;
}

} // namespace relaytest
