/*
 * Records every call the camera stub makes through the scan-engine table, and answers each one
 * with a value the test has set. getScanEngine hands out gTable. Each table entry appends a Call
 * to one process-wide Engine under its mutex and returns the scripted answer, which is 1 by
 * default. memoryMap hands out pool buffers in mOrder's order until the pool runs out; init with a
 * nonzero answer and set_enable with a nonzero argument rewind that hand-out. Tests set answers,
 * reply bytes and pool order with the exported setters, read the record back with calls and ops,
 * and fire the registered frame callback with deliverFrame.
 */
#include "fake_imagerport.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace fakeimager {

namespace {

class Engine {
  public:
    static Engine& get() {
        static Engine* const sEngine = new Engine; // used until the process ends
        return *sEngine;
    }

    // Records the call and answers what the test set for it.
    int record(Call call) {
        std::lock_guard<std::mutex> lock(mMutex);
        // op is copied before call is moved into mCalls, because the answer lookup still needs it
        // afterwards; an op with no answer set gets 1.
        const std::string op = call.op;
        mCalls.push_back(std::move(call));
        const auto answer = mAnswers.find(op);
        return answer == mAnswers.end() ? 1 : answer->second;
    }

    // Puts every scripted value back to its starting state, including the identity pool order; the
    // bytes in mPool are left as they are.
    void reset() {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.clear();
        mAnswers.clear();
        mOffered = true;
        mNext = 0;
        mCallback = nullptr;
        mReply.clear();
        for (int i = 0; i < kPoolSize; ++i)
            mOrder[i] = i;
    }

    std::mutex mMutex;
    std::vector<Call> mCalls;            // guarded by mMutex
    std::map<std::string, int> mAnswers; // guarded by mMutex
    bool mOffered = true;                // guarded by mMutex
    int mNext = 0;                       // guarded by mMutex: next pool index handed out
    FrameAcquiredSimpleCallback mCallback = nullptr; // guarded by mMutex
    std::vector<uint8_t> mReply;                     // guarded by mMutex
    // mOrder[i] is the pool slot handed out at index i: with order {2, 0, ...} the first
    // memory_map returns mPool[2] at index 0.
    int mOrder[kPoolSize] = {0, 1, 2, 3, 4, 5};      // guarded by mMutex
    uint8_t mPool[kPoolSize][64] = {};
};

Engine& engine() {
    return Engine::get();
}

int simple(const char* op, std::vector<long> args = {}) {
    return engine().record({op, std::move(args), std::nullopt, {}});
}

int init(const SE_init_Parameters* params) {
    Call call{"init", {}, std::nullopt, {}};
    if (params != nullptr) {
        call.args = {params->width, params->height};
        if (params->name != nullptr) call.name = std::string(params->name);
    }
    const int answer = engine().record(std::move(call));
    // A nonzero answer, including the default 1, rewinds the hand-out so buffers mapped after a
    // re-init start again at index 0; rewindPool takes the mutex itself, so it must run after
    // record has released it.
    if (answer != 0) rewindPool();
    return answer;
}

int deinit() {
    return simple("deinit");
}

int start() {
    return simple("start");
}

int stop() {
    return simple("stop");
}

int registerCallback(FrameAcquiredSimpleCallback callback) {
    {
        // Stored under the lock, which is released before simple because simple locks the same
        // non-recursive mutex again.
        std::lock_guard<std::mutex> lock(engine().mMutex);
        engine().mCallback = callback;
    }
    return simple("register_callback");
}

int memoryMap(void** buffer, int* index) {
    // A scripted 0 hands out nothing and leaves index and buffer untouched; after six successful
    // calls the pool is spent and this also answers 0 until it is rewound.
    if (simple("memory_map") == 0) return 0;
    std::lock_guard<std::mutex> lock(engine().mMutex);
    if (engine().mNext >= kPoolSize) return 0;
    *index = engine().mNext++;
    *buffer = engine().mPool[engine().mOrder[*index]];
    return 1;
}

int acquireFrame(int index) {
    return simple("acquire_frame", {index});
}

int writeCommand(unsigned char address, unsigned char* data, unsigned long length) {
    return engine().record({"write_command",
                            {address, static_cast<long>(length)},
                            std::nullopt,
                            std::vector<uint8_t>(data, data + length)});
}

int readCommand(unsigned char address, unsigned char* data, unsigned long length) {
    const int answer = simple("read_command", {address, static_cast<long>(length)});
    std::lock_guard<std::mutex> lock(engine().mMutex);
    const std::vector<uint8_t>& reply = engine().mReply;
    for (unsigned long i = 0; i < length; ++i)
        data[i] = i < reply.size() ? reply[i] : 0xFF;
    return answer;
}

int setEnable(int enable) {
    const int answer = simple("set_enable", {enable});
    if (enable != 0) rewindPool();
    return answer;
}

int setProperty(SE_Property*) {
    return simple("setProperty");
}

int getProperty(SE_Property*) {
    return simple("getProperty");
}

int setHwControl(int control, int value) {
    return simple("setHwControl", {control, value});
}

int getHwControl(int control, int*) {
    return simple("getHwControl", {control});
}

// This is a positional initializer, so the function order must follow the field order of
// scan_engine_device.
scan_engine_device gTable = {
        4,           init,         deinit,       start,       stop,      registerCallback,
        memoryMap,   acquireFrame, writeCommand, readCommand, setEnable, setProperty,
        getProperty, setHwControl, getHwControl,
};

} // namespace

void reset() {
    engine().reset();
}

void setAnswer(const std::string& op, int answer) {
    std::lock_guard<std::mutex> lock(engine().mMutex);
    engine().mAnswers[op] = answer;
}

void offerTable(bool offered) {
    std::lock_guard<std::mutex> lock(engine().mMutex);
    engine().mOffered = offered;
}

void setReadReply(std::vector<uint8_t> reply) {
    std::lock_guard<std::mutex> lock(engine().mMutex);
    engine().mReply = std::move(reply);
}

void rewindPool() {
    std::lock_guard<std::mutex> lock(engine().mMutex);
    engine().mNext = 0;
}

std::vector<Call> calls() {
    std::lock_guard<std::mutex> lock(engine().mMutex);
    return engine().mCalls;
}

std::vector<Call> calls(const std::string& op) {
    std::vector<Call> found;
    for (const Call& call : calls()) {
        if (call.op == op) found.push_back(call);
    }
    return found;
}

std::vector<std::string> ops() {
    std::vector<std::string> names;
    for (const Call& call : calls())
        names.push_back(call.op);
    return names;
}

void setPoolOrder(std::vector<int> order) {
    std::lock_guard<std::mutex> lock(engine().mMutex);
    // Only the first min(6, order.size()) entries change; the later slots keep their current
    // mapping.
    for (int i = 0; i < kPoolSize && i < static_cast<int>(order.size()); ++i)
        engine().mOrder[i] = order[i];
}

void* poolBuffer(int n) {
    return engine().mPool[n];
}

// The callback is copied under the lock and called outside it, so a callback that calls back into
// the table can take the mutex without deadlocking.
bool deliverFrame() {
    FrameAcquiredSimpleCallback callback;
    {
        std::lock_guard<std::mutex> lock(engine().mMutex);
        callback = engine().mCallback;
    }
    if (callback == nullptr) return false;
    callback();
    return true;
}

scan_engine_device* getScanEngine(int version) {
    // The call is recorded whether or not the table is offered, so a test can see the lookup even
    // when it yields null.
    engine().record({"getscanengine", {version}, std::nullopt, {}});
    std::lock_guard<std::mutex> lock(engine().mMutex);
    return engine().mOffered ? &gTable : nullptr;
}

} // namespace fakeimager
