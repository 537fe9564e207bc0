// An in-process byte transport to a cvtest::FakeScanEngine: each flushed message reaches the
// engine at once and its answer is read back byte by byte; a read with nothing left answers
// -1 (the transport's wait, without waiting).
#pragma once

#include <deque>
#include <vector>

#include "LowLevel/updater_integration.h"
#include "LowLevel/vesk_ll.h"
#include "cvtest/fake_scan_engine.h"

namespace fz::test {

class EngineLink : public IUpdaterIntegration {
  public:
    using Bytes = std::vector<uint8_t>;

    explicit EngineLink(cvtest::FakeScanEngine& engine) : mEngine(engine) {
        fz::setCurrentTransport(this);
    }
    ~EngineLink() { fz::setCurrentTransport(nullptr); }

    int low_level_write(unsigned char byte) override {
        mPending.push_back(byte);
        return 0;
    }
    int low_level_read(unsigned char& byte) override {
        ++mReads;
        if (mIncoming.empty()) return -1;
        byte = mIncoming.front();
        mIncoming.pop_front();
        return 0;
    }
    int low_level_flush() override {
        mMessages.push_back(mPending);
        const Bytes answer = mEngine.receive(mPending);
        mPending.clear();
        mIncoming.insert(mIncoming.end(), answer.begin(), answer.end());
        return 0;
    }
    void low_level_deinit() override { ++mDeinits; }

    // Bytes the engine sends unasked, read after those already on their way.
    void deliver(const Bytes& bytes) {
        mIncoming.insert(mIncoming.end(), bytes.begin(), bytes.end());
    }

    // Every flushed message, in order.
    const std::vector<Bytes>& messages() const { return mMessages; }
    int reads() const { return mReads; }
    int deinits() const { return mDeinits; }

  private:
    cvtest::FakeScanEngine& mEngine;
    Bytes mPending;
    std::deque<uint8_t> mIncoming;
    std::vector<Bytes> mMessages;
    int mReads = 0;
    int mDeinits = 0;
};

} // namespace fz::test
