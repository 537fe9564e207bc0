#include <stdint.h>

#include <gtest/gtest.h>

#include "IScannerServiceCore.h"
#include "binder/IServiceManager.h"
#include "scripted_service.h"

namespace {

using namespace cvservice_test;
using android::IScannerServiceCore;
using android::sp;

sp<IScannerServiceCore> proxy() {
    return android::interface_cast<IScannerServiceCore>(
            android::defaultServiceManager()->checkService(android::String16(kServiceName)));
}

Bytes withWord(Bytes bytes, std::initializer_list<uint8_t> word) {
    bytes.insert(bytes.end(), word);
    return bytes;
}

TEST(ScannerServiceCore, EveryOperationSendsItsCodeAndParcel) {
    auto service = ScriptedService::add({android::OK, {0, 9}});
    const sp<IScannerServiceCore> core = proxy();
    ASSERT_NE(nullptr, core);
    EXPECT_EQ(sizeof(kDescriptor) - 1, 57u);
    ASSERT_EQ(124u, tokenBytes().size());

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
        EXPECT_EQ(expected[i].code, calls[i].code);
        EXPECT_EQ(0u, calls[i].flags);
        EXPECT_EQ(expected[i].data, calls[i].data);
    }
}

TEST(ScannerServiceCore, OutValueKeepsItsPresetUnlessTheStatusIsZero) {
    auto service = ScriptedService::add({android::OK, {3}});
    const sp<IScannerServiceCore> core = proxy();
    int32_t out = 1;
    EXPECT_EQ(3, core->operation2(0, &out));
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
