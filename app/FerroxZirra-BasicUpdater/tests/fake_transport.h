// In-process byte transport for protocol tests: a queue of read results (bytes or injected
// -1/-2), the bytes written and the messages flushed, and injectable write/flush failures.
#pragma once

#include <stdint.h>

#include <deque>
#include <vector>

#include "LowLevel/updater_integration.h"
#include "LowLevel/vesk_ll.h"

namespace fz::test {

using Bytes = std::vector<uint8_t>;

class FakeTransport : public IUpdaterIntegration {
  public:
    FakeTransport() { fz::setCurrentTransport(this); }
    ~FakeTransport() { fz::setCurrentTransport(nullptr); }

    // Bytes the engine sends, delivered one per read.
    void reply(const Bytes& bytes) {
        for (uint8_t b : bytes) {
            mReads.push_back(b);
        }
    }
    // A read result without a byte (-1 nothing came, -2 failure), `times` in a row.
    void inject(int result, int times = 1) {
        for (int i = 0; i < times; ++i) {
            mReads.push_back(result);
        }
    }
    // The write with this 0-based index (over the transport's life) answers `result`.
    void failWrite(size_t index, int result) {
        mFailWriteAt = index;
        mWriteFailure = result;
    }
    void failFlush(int result) { mFlushFailure = result; }

    // Every flushed message, in order, and all of them joined.
    const std::vector<Bytes>& messages() const { return mMessages; }
    Bytes sent() const {
        Bytes all;
        for (const Bytes& m : mMessages) {
            all.insert(all.end(), m.begin(), m.end());
        }
        return all;
    }
    // Bytes written but not flushed.
    const Bytes& pending() const { return mPending; }
    int readCalls() const { return mReadCalls; }
    size_t unreadCount() const { return mReads.size(); }

    int low_level_write(unsigned char byte) override {
        if (mWrites++ == mFailWriteAt) {
            return mWriteFailure;
        }
        mPending.push_back(byte);
        return 0;
    }
    int low_level_read(unsigned char& byte) override {
        ++mReadCalls;
        if (mReads.empty()) {
            return -1;
        }
        const int next = mReads.front();
        mReads.pop_front();
        if (next < 0) {
            return next;
        }
        byte = static_cast<unsigned char>(next);
        return 0;
    }
    int low_level_flush() override {
        if (mFlushFailure != 0) {
            return mFlushFailure;
        }
        mMessages.push_back(mPending);
        mPending.clear();
        return 0;
    }
    void low_level_deinit() override { ++mDeinits; }

    int deinits() const { return mDeinits; }

  private:
    std::deque<int> mReads; // a byte (0-255) or a negative read result
    Bytes mPending;
    std::vector<Bytes> mMessages;
    size_t mWrites = 0;
    size_t mFailWriteAt = SIZE_MAX;
    int mWriteFailure = 0;
    int mFlushFailure = 0;
    int mReadCalls = 0;
    int mDeinits = 0;
};

} // namespace fz::test
