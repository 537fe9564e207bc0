/*
 * Checks the binder proxy's wire behavior against a ScriptedService registered under the scanner
 * service's name. The tests cover each operation's code, flags and parcel bytes, and what the out
 * value holds when the status is nonzero. proxy() looks the name up fresh, so each test must
 * register its service before calling it.
 */
#include <stdint.h>

#include <gtest/gtest.h>

#include "IScannerServiceCore.h"
#include "binder/IServiceManager.h"
#include "scripted_service.h"

namespace {

using namespace cvservice_test;
using android::IScannerServiceCore;
using android::sp;

// checkService gives null when no service is registered, and interface_cast then gives null, which
// the first test asserts against.
sp<IScannerServiceCore> proxy() {
    return android::interface_cast<IScannerServiceCore>(
            android::defaultServiceManager()->checkService(android::String16(kServiceName)));
}

// Appends a four-byte little-endian word to a copy of the token bytes.
Bytes withWord(Bytes bytes, std::initializer_list<uint8_t> word) {
    bytes.insert(bytes.end(), word);
    return bytes;
}

TEST(ScannerServiceCore, EveryOperationSendsItsCodeAndParcel) {
    // The reply {0, 9} means status 0 and then the value 9, so every operation succeeds and sets
    // out to 9.
    auto service = ScriptedService::add({android::OK, {0, 9}});
    const sp<IScannerServiceCore> core = proxy();
    ASSERT_NE(nullptr, core);

    int32_t out = 0;
    EXPECT_EQ(android::OK, core->operation2(-2, &out));
    EXPECT_EQ(9, out);
    EXPECT_EQ(android::OK, core->operation3(0x1234, &out));
    EXPECT_EQ(android::OK, core->operation5(&out));
    EXPECT_EQ(android::OK, core->suspendScanner(&out));
    EXPECT_EQ(android::OK, core->resumeScanner(&out));

    const std::vector<Call> calls = service->calls();
    ASSERT_EQ(5u, calls.size());
    const struct {
        uint32_t code;
        Bytes data;
    } expected[] = {
            {2, withWord(tokenBytes(), {0xFE, 0xFF, 0xFF, 0xFF})},
            {3, withWord(tokenBytes(), {0x34, 0x12, 0x00, 0x00})},
            {5, tokenBytes()},
            {16, tokenBytes()},
            {17, tokenBytes()},
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(calls[i].code);
        EXPECT_EQ(expected[i].code, calls[i].code);
        EXPECT_EQ(0u, calls[i].flags);
        EXPECT_EQ(expected[i].data, calls[i].data);
        // The service takes the token back and finds the argument, and only it, behind it.
        EXPECT_TRUE(calls[i].tokenOk);
        // Only operations 2 and 3 carry their four-byte argument after the token.
        EXPECT_EQ(i < 2 ? 4u : 0u, calls[i].availAfterToken);
    }
    // The token as sent: strict-mode word 0, the descriptor's 57 UTF-16 units, a zero unit.
    const Bytes& token = calls[4].data;
    // 124 bytes is 4 bytes of strict mode, a 4-byte length, 114 bytes of units and a 2-byte zero
    // unit.
    ASSERT_EQ(124u, token.size());
    EXPECT_EQ(Bytes({0, 0, 0, 0, 57, 0, 0, 0}), Bytes(token.begin(), token.begin() + 8));
    EXPECT_EQ(Bytes({'c', 0, 'o', 0}), Bytes(token.begin() + 8, token.begin() + 12));
    // The final word holds the descriptor's last character and then the terminating zero unit.
    EXPECT_EQ(Bytes({'e', 0, 0, 0}), Bytes(token.end() - 4, token.end()));
}

TEST(ScannerServiceCore, OutValueKeepsItsPresetUnlessTheStatusIsZero) {
    // A nonzero status with no value word after it.
    auto service = ScriptedService::add({android::OK, {3}});
    const sp<IScannerServiceCore> core = proxy();
    int32_t out = 1;
    EXPECT_EQ(3, core->operation2(0, &out));
    // Operations 2, 3 and 5 preset INT32_MIN, while suspend and resume preset 0; in every case the
    // status 3 is the return.
    EXPECT_EQ(INT32_MIN, out);
    out = 1;
    EXPECT_EQ(3, core->operation5(&out));
    EXPECT_EQ(INT32_MIN, out);
    out = 1;
    EXPECT_EQ(3, core->suspendScanner(&out));
    EXPECT_EQ(0, out);
    out = 1;
    EXPECT_EQ(3, core->resumeScanner(&out));
    EXPECT_EQ(0, out);
}

} // namespace
