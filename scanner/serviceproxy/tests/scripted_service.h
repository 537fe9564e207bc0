// A scanner service for the tests: records each call and answers from a script.
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include <binder/Binder.h>

namespace cvservice_test {

using Bytes = std::vector<uint8_t>;

constexpr char kServiceName[] = "qu1ckL1nkS3rv0x";
constexpr char kDescriptor[] = "com.corvane.interfaces.scanner.server.IScannerServiceCore";

// The interface token as it must be on the wire.
Bytes tokenBytes();

struct Answer {
    android::status_t status = android::OK; // what onTransact answers
    std::vector<int32_t> reply;             // the reply's int32 words
};

struct Call {
    uint32_t code;
    uint32_t flags;
    Bytes data;
    bool tokenOk;           // the request starts with the interface's token
    size_t availAfterToken; // bytes left after it
};

class ScriptedService : public android::BBinder {
  public:
    explicit ScriptedService(Answer answer, bool slow = false) : mAnswer(answer), mSlow(slow) {}

    std::vector<Call> calls() const;
    // Most calls that were inside onTransact at once.
    int maxInside() const { return mMaxInside; }

    // Registers a new service under the scanner service's name.
    static android::sp<ScriptedService> add(Answer answer, bool slow = false);

  protected:
    android::status_t onTransact(uint32_t code, const android::Parcel& data, android::Parcel* reply,
                                 uint32_t flags) override;

  private:
    const Answer mAnswer;
    const bool mSlow;
    std::atomic<int> mInside{0};
    std::atomic<int> mMaxInside{0};
    mutable std::mutex mMutex;
    std::vector<Call> mCalls; // guarded by mMutex
};

// A scripted service as another process holds it, registered under the scanner service's name,
// whose liveness check and ping the test can fail on their own while its calls still go through.
class FlakyBinder : public android::IBinder {
  public:
    // Registers a new one (its service under a name of its own).
    static android::sp<FlakyBinder> add(Answer answer);

    android::status_t pingBinder() override { return mPing.load(); }
    bool isBinderAlive() const override { return mAlive.load(); }
    android::status_t transact(uint32_t code, const android::Parcel& data, android::Parcel* reply,
                               uint32_t flags) override {
        return mRemote->transact(code, data, reply, flags);
    }

    std::atomic<bool> mAlive{true};
    std::atomic<android::status_t> mPing{android::OK};

  private:
    explicit FlakyBinder(android::sp<android::IBinder> remote) : mRemote(std::move(remote)) {}

    const android::sp<android::IBinder> mRemote; // set in ctor, never changes
};

} // namespace cvservice_test
