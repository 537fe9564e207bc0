/*
 * Stands in for an I2C adapter: install() creates the device node and registers the engine, then
 * ioctl() handles I2C_RDWR transfers message by message. Read messages are filled from a queue of
 * scripted replies, padded with the fill byte. Write messages are recorded and handed to an
 * optional responder, which can queue the reply for the next read. Every message is kept for tests
 * to inspect, with its address, flags, bytes and a timestamp.
 */
#include "cvtest/fake_i2c_engine.h"

#include <errno.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include "cv/clock.h"
#include "cvtest/device_root.h"

namespace cvtest {

std::shared_ptr<FakeI2cEngine> FakeI2cEngine::install(const char* devicePath) {
    DeviceRoot().write(devicePath, "");
    auto engine = std::make_shared<FakeI2cEngine>();
    cv::registerFakeDevice(devicePath, engine);
    return engine;
}

void FakeI2cEngine::queueReply(std::vector<uint8_t> reply) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReplies.push_back(std::move(reply));
}

void FakeI2cEngine::setResponder(Responder responder) {
    std::lock_guard<std::mutex> lock(mMutex);
    mResponder = std::move(responder);
}

void FakeI2cEngine::setFill(uint8_t fill) {
    std::lock_guard<std::mutex> lock(mMutex);
    mFill = fill;
}

void FakeI2cEngine::dropReplies() {
    std::lock_guard<std::mutex> lock(mMutex);
    mReplies.clear();
}

void FakeI2cEngine::failTransfers(int count, int error) {
    std::lock_guard<std::mutex> lock(mMutex);
    mFailures = count;
    mFailError = error;
}

std::vector<I2cMessage> FakeI2cEngine::messages() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mMessages;
}

void FakeI2cEngine::clearMessages() {
    std::lock_guard<std::mutex> lock(mMutex);
    mMessages.clear();
}

int FakeI2cEngine::ioctl(unsigned long request, void* arg) {
    if (request != I2C_RDWR) {
        errno = ENOTTY;
        return -1;
    }
    auto* transfer = static_cast<i2c_rdwr_ioctl_data*>(arg);
    if (transfer == nullptr || transfer->msgs == nullptr || transfer->nmsgs == 0 ||
        transfer->nmsgs > I2C_RDWR_IOCTL_MAX_MSGS) {
        errno = EINVAL;
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // A scripted failure consumes the whole transfer before any message is recorded;
        // failTransfers(2, EIO) makes the next two transfers fail with EIO.
        if (mFailures > 0) {
            --mFailures;
            errno = mFailError;
            return -1;
        }
    }
    for (uint32_t i = 0; i < transfer->nmsgs; ++i) {
        const i2c_msg& msg = transfer->msgs[i];
        I2cMessage record{msg.addr, msg.flags, {}, cv_clock_now_ns()};
        if (msg.flags & I2C_M_RD) {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mReplies.empty()) {
                record.bytes = std::move(mReplies.front());
                mReplies.pop_front();
            }
            // An empty queue or a short reply is padded with mFill, and a longer reply is cut to
            // the read length.
            record.bytes.resize(msg.len, mFill);
            std::copy(record.bytes.begin(), record.bytes.end(), msg.buf);
            mMessages.push_back(record);
            continue;
        }
        record.bytes.assign(msg.buf, msg.buf + msg.len);
        // The responder is copied and then called outside the lock, so it can call queueReply() or
        // other locking members without deadlocking.
        Responder responder;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mMessages.push_back(record);
            responder = mResponder;
        }
        if (responder) responder(*this, record);
    }
    // On success, returns the number of messages handled.
    return static_cast<int>(transfer->nmsgs);
}

} // namespace cvtest
