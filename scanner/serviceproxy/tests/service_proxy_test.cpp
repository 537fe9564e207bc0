/*
 * Runs the cvservice module end to end. SetUp links the staged modules into a device root and
 * loads the record through hw_get_module. The tests then call suspendRequest and resumeRequest
 * against scripted services and check the returns, the log lines under the module's tag, the calls
 * that reach the service, when the cached proxy is kept or looked up again, and that requests from
 * two threads are serialized. Several tests end services mid-run so that the module must notice a
 * dead proxy and find the next registration.
 */
#include <stdint.h>

#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "binder/IServiceManager.h"
#include "cv/binder_process.h"
#include "cvservice.h"
#include "cvtest/device_root.h"
#include "cvtest/hw_modules.h"
#include "cvtest/log_capture.h"
#include "scripted_service.h"

namespace {

using namespace cvservice_test;
using android::NOT_ENOUGH_DATA;
using cvtest::LogLine;

// Every module log line is expected under this tag.
constexpr char kTag[] = "CV-NativeProxy";

class ServiceProxy : public testing::Test {
  protected:
    void SetUp() override {
        cvtest::linkStagedModules(mRoot);
        const hw_module_t* module = nullptr;
        ASSERT_EQ(0, hw_get_module(CVSERVICE_HARDWARE_MODULE_ID, &module));
        // hw_get_module gives a const hw_module_t*. Since common is the record's first member, the
        // cast reaches the whole record.
        mModule = reinterpret_cast<cvservice_module_t*>(const_cast<hw_module_t*>(module));
    }
    // The record pointer is passed as callers would pass it, though serve() ignores it.
    int suspend() { return mModule->suspendRequest(mModule); }
    int resume() { return mModule->resumeRequest(mModule); }
    LogLine verbose(const char* text) { return {ANDROID_LOG_VERBOSE, kTag, text}; }
    LogLine warning(const std::string& text) { return {ANDROID_LOG_WARN, kTag, text}; }

    cvtest::DeviceRoot mRoot;
    cvtest::LogCapture mLog;
    cvservice_module_t* mModule = nullptr;
};

TEST_F(ServiceProxy, RecordAndExports) {
    EXPECT_EQ(HARDWARE_MODULE_TAG, mModule->common.tag);
    EXPECT_EQ(1, mModule->common.module_api_version);
    // 0x0100 is HARDWARE_HAL_API_VERSION, which is version 1.0.
    EXPECT_EQ(0x0100, mModule->common.hal_api_version);
    EXPECT_STREQ("cvservice", mModule->common.id);
    EXPECT_STREQ("CV-NativeProxy", mModule->common.name);
    EXPECT_STREQ("Corvane", mModule->common.author);
    ASSERT_NE(nullptr, mModule->common.methods);
    EXPECT_EQ(nullptr, mModule->common.methods->open);
    // The loader fills in dso, which the record left null.
    EXPECT_NE(nullptr, mModule->common.dso);
    // Exactly three exports: the record as data and the two request functions as code.
    const std::map<std::string, char> expected = {{"HMI", 'D'},
                                                  {"cvservice_internal_resumeRequest", 'T'},
                                                  {"cvservice_internal_suspendRequest", 'T'}};
    EXPECT_EQ(expected, cvtest::moduleExports("cvservice.default.so"));
}

// With nothing registered, each request's lookup fails and logs "Cannot connect", and serve()
// returns its INT32_MIN preset.
TEST_F(ServiceProxy, AbsentServiceAnswersMostNegativeWithTwoWarnings) {
    EXPECT_EQ(INT32_MIN, suspend());
    EXPECT_EQ(INT32_MIN, resume());
    const std::vector<LogLine> expected = {
            verbose("Suspend requested start"),
            warning("Cannot connect to the scanner service"),
            warning("Cannot suspend scanner, service is not alive"),
            verbose("Resume requested start"),
            warning("Cannot connect to the scanner service"),
            warning("Cannot resume scanner, service is not alive"),
    };
    EXPECT_EQ(expected, mLog.lines());
}

struct AnswerCase {
    const char* name;
    Answer answer;
    int expected;
};

TEST_F(ServiceProxy, RequestsAnswerTheServicesResult) {
    // {0,5} gives status 0 and value 5, which is reported as an error because it is nonzero.
    // UNKNOWN_TRANSACTION comes back as -74. {0} has status 0 but no value word, so reading the
    // value fails with NOT_ENOUGH_DATA.
    const AnswerCase cases[] = {
            {"value 5", {android::OK, {0, 5}}, 5},
            {"value 0", {android::OK, {0, 0}}, 0},
            {"status 7", {android::OK, {7}}, 7},
            {"transaction error", {android::UNKNOWN_TRANSACTION, {}}, -74},
            {"empty reply", {android::OK, {}}, NOT_ENOUGH_DATA},
            {"status without value", {android::OK, {0}}, NOT_ENOUGH_DATA},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = ScriptedService::add(c.answer);
        // Cleared after add, so only this round's two requests are compared.
        mLog.clear();
        EXPECT_EQ(c.expected, suspend());
        EXPECT_EQ(c.expected, resume());

        std::vector<LogLine> expected = {verbose("Suspend requested start")};
        if (c.expected == 0) {
            expected.push_back(verbose("suspend successfully completed"));
        } else {
            expected.push_back(
                    warning("Cannot suspend the scanner, error: " + std::to_string(c.expected)));
        }
        expected.push_back(verbose("Resume requested start"));
        if (c.expected == 0) {
            expected.push_back(verbose("Resume successfully completed"));
        } else {
            expected.push_back(
                    warning("Cannot resume scanner, error: " + std::to_string(c.expected)));
        }
        EXPECT_EQ(expected, mLog.lines());

        // Suspend is 16, resume 17, both synchronous, with the token and nothing more.
        const std::vector<Call> calls = service->calls();
        ASSERT_EQ(2u, calls.size());
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(16u + i, calls[i].code);
            EXPECT_EQ(0u, calls[i].flags);
            EXPECT_EQ(tokenBytes(), calls[i].data);
            EXPECT_TRUE(calls[i].tokenOk);
            EXPECT_EQ(0u, calls[i].availAfterToken);
        }
        // Ending the service is needed because a live cached proxy is kept, and the next round's
        // service would otherwise go unused.
        cv::endServiceProcess(service);
    }
}

TEST_F(ServiceProxy, TheProxyIsKeptWhileItsServiceLives) {
    auto first = ScriptedService::add({android::OK, {0, 1}});
    // The first lookup caches the proxy to this service, which answers 1.
    EXPECT_EQ(1, suspend());
    // Registered in between under the name: not looked up while the first one lives.
    auto second = ScriptedService::add({android::OK, {0, 2}});
    EXPECT_EQ(1, resume());
    EXPECT_EQ(2u, first->calls().size());
    EXPECT_TRUE(second->calls().empty());

    // After its death the replacement answers.
    cv::endServiceProcess(first);
    auto third = ScriptedService::add({android::OK, {0, 3}});
    // The ended service fails the liveness check, so a lookup finds the third service and the
    // first gets no more calls.
    EXPECT_EQ(3, suspend());
    EXPECT_EQ(2u, first->calls().size());
}

// FlakyBinder lets the alive flag and ping fail separately; either failure alone drops the first
// service, so the lookup finds the second.
TEST_F(ServiceProxy, AProxyIsKeptOnlyWhileItsBinderIsAliveAndAnswersPings) {
    const struct {
        const char* name;
        bool alive;
        android::status_t ping;
        int expected; // 1: the first service is kept
    } cases[] = {
            {"alive, answers pings", true, android::OK, 1},
            {"reports itself dead", false, android::OK, 2},
            {"ping fails", true, android::DEAD_OBJECT, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = FlakyBinder::add({android::OK, {0, 1}});
        EXPECT_EQ(1, suspend());
        first->mAlive = c.alive;
        first->mPing = c.ping;
        auto second = ScriptedService::add({android::OK, {0, 2}});
        EXPECT_EQ(c.expected, resume());
        // Whichever was kept serves the next request too.
        EXPECT_EQ(c.expected, suspend());
        // Let the next round look its own service up.
        first->mAlive = false;
        cv::endServiceProcess(second);
    }
}

TEST_F(ServiceProxy, AFailedLookupDropsTheProxySoTheReturningServiceIsFound) {
    auto first = ScriptedService::add({android::OK, {0, 1}});
    EXPECT_EQ(1, suspend());
    cv::endServiceProcess(first);
    // The failed lookup clears the proxy, so each request logs one "Cannot connect" and returns
    // INT32_MIN.
    EXPECT_EQ(INT32_MIN, suspend());
    EXPECT_EQ(INT32_MIN, resume());
    EXPECT_EQ(2, mLog.count("Cannot connect to the scanner service"));

    auto back = ScriptedService::add({android::OK, {0, 4}});
    // With the proxy cleared, the next request looks the name up again, and the returning service
    // gets exactly one call.
    EXPECT_EQ(4, resume());
    EXPECT_EQ(1u, back->calls().size());
}

TEST_F(ServiceProxy, RequestsFromTwoThreadsNeverOverlapInTheService) {
    // slow keeps each call inside onTransact for 200 µs, so calls that were not serialized would
    // overlap and raise maxInside above 1.
    auto service = ScriptedService::add({android::OK, {0, 0}}, /*slow=*/true);
    constexpr int kRounds = 50;
    std::thread other([this] {
        for (int i = 0; i < kRounds; ++i)
            EXPECT_EQ(0, resume());
    });
    for (int i = 0; i < kRounds; ++i)
        EXPECT_EQ(0, suspend());
    other.join();
    // 100 calls, each recorded once, with never more than one inside the service at a time.
    EXPECT_EQ(2u * kRounds, service->calls().size());
    EXPECT_EQ(1, service->maxInside());
}

} // namespace
