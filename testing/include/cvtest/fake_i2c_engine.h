// A fake engine behind an i2c-dev node (I2C_RDWR transfers). It records every message and
// answers reads from scripted replies, optionally queued by a responder that sees each write.
#pragma once

#include <stdint.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "cv/fake_device.h"

namespace cvtest {

struct I2cMessage {
    uint16_t addr;
    uint16_t flags;
    // The bytes written, or for a read (I2C_M_RD) the bytes handed back.
    std::vector<uint8_t> bytes;
    // Platform clock (cv_clock_now_ns) when the transfer was made; not compared.
    uint64_t atNs = 0;

    bool isRead() const { return (flags & 0x0001) != 0; }
    bool operator==(const I2cMessage& o) const {
        return addr == o.addr && flags == o.flags && bytes == o.bytes;
    }
};

class FakeI2cEngine : public cv::FakeDevice {
  public:
    using Responder = std::function<void(FakeI2cEngine& engine, const I2cMessage& write)>;

    // Creates the node (device path) in the test's device root and routes it to a new engine.
    static std::shared_ptr<FakeI2cEngine> install(const char* devicePath = "/dev/zevo_vaz");

    // Answers the next read with `reply`, cut or filled up to the read's length.
    void queueReply(std::vector<uint8_t> reply);
    // Called after every write message (outside the engine's lock), e.g. to queue a reply.
    void setResponder(Responder responder);
    // Byte that fills a read beyond its reply, or a whole read with no reply queued.
    void setFill(uint8_t fill);
    // Forgets every reply not read yet.
    void dropReplies();
    // The next `count` transfers fail with `error` and record nothing.
    void failTransfers(int count, int error = 5 /* EIO */);

    // Messages of the successful transfers, in order.
    std::vector<I2cMessage> messages() const;
    void clearMessages();

    int ioctl(unsigned long request, void* arg) override;

  private:
    mutable std::mutex mMutex;
    std::deque<std::vector<uint8_t>> mReplies; // guarded by mMutex
    std::vector<I2cMessage> mMessages;         // guarded by mMutex
    Responder mResponder;                      // guarded by mMutex
    uint8_t mFill = 0xFF;                      // guarded by mMutex
    int mFailures = 0;                         // guarded by mMutex
    int mFailError = 0;                        // guarded by mMutex
};

} // namespace cvtest
