/*
 * Implements the test services. tokenBytes builds the expected token by hand. add registers a
 * ScriptedService under the scanner service's name. FlakyBinder::add registers its service under a
 * separate name and wraps the binder that the manager hands back, so calls pass through while
 * liveness answers are under the test's control. onTransact records each request under mMutex,
 * counts overlapping entries with atomics, and answers from the script.
 */
#include "scripted_service.h"

#include <chrono>
#include <string>
#include <thread>

#include <binder/IServiceManager.h>
#include <binder/Parcel.h>

namespace cvservice_test {

// Each character becomes one UTF-16 unit with a zero high byte, which holds only because the
// descriptor is ASCII.
Bytes tokenBytes() {
    // Strict-mode word 0, 57 UTF-16 units, the zero unit; 116 bytes of units need no padding.
    Bytes bytes = {0, 0, 0, 0, 57, 0, 0, 0};
    for (char c : std::string(kDescriptor)) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    // This is the terminating zero unit: 58 units make 116 bytes, already a multiple of 4.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::vector<Call> ScriptedService::calls() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

android::sp<ScriptedService> ScriptedService::add(Answer answer, bool slow) {
    android::sp<ScriptedService> service = new ScriptedService(std::move(answer), slow);
    // The proxy tests rely on a later registration under the same name being what a fresh lookup
    // finds.
    android::defaultServiceManager()->addService(android::String16(kServiceName), service);
    return service;
}

android::sp<FlakyBinder> FlakyBinder::add(Answer answer) {
    static const android::String16 kInner("flaky scanner service");
    android::sp<ScriptedService> service = new ScriptedService(std::move(answer));
    android::defaultServiceManager()->addService(kInner, service);
    // The binder is fetched back through the manager, so mRemote is what a client holds rather
    // than the local object.
    android::sp<FlakyBinder> binder =
            new FlakyBinder(android::defaultServiceManager()->checkService(kInner));
    android::defaultServiceManager()->addService(android::String16(kServiceName), binder);
    return binder;
}

android::status_t ScriptedService::onTransact(uint32_t code, const android::Parcel& data,
                                              android::Parcel* reply, uint32_t flags) {
    // The loop raises mMaxInside to at least inside. On failure, compare_exchange_weak reloads
    // seen, and the loop ends once seen is inside or more.
    const int inside = ++mInside;
    int seen = mMaxInside.load();
    while (inside > seen && !mMaxInside.compare_exchange_weak(seen, inside)) {
    }
    // The raw bytes are copied before enforceInterface moves the read position; dataAvail
    // afterwards counts only what follows the token.
    Call call{code, flags, Bytes(data.data(), data.data() + data.dataSize()), false, 0};
    call.tokenOk = data.enforceInterface(android::String16(kDescriptor));
    call.availAfterToken = data.dataAvail();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(call);
    }
    // Widens the window in which an overlapping call would be seen.
    if (mSlow) std::this_thread::sleep_for(std::chrono::microseconds(200));
    // The words are written even when the status is an error, such as UNKNOWN_TRANSACTION with an
    // empty script.
    for (int32_t word : mAnswer.reply)
        reply->writeInt32(word);
    // Decremented before returning, so only overlapping bodies raise the peak.
    --mInside;
    return mAnswer.status;
}

} // namespace cvservice_test
