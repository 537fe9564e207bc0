// The log line that ends an update, by its result.
#include <gtest/gtest.h>

#include "cvtest/log_capture.h"
#include "updater_jni.h"

namespace {

TEST(ManageReturn, LogsTheTextOfEachResult) {
    constexpr char kTag[] = "CV-LowFerroxZirraUpdater";
    const struct {
        int result;
        int priority; // 0: nothing logged
        const char* text;
    } kCases[] = {
            {1, ANDROID_LOG_INFO, "Update successful"},
            {0, ANDROID_LOG_ERROR, "Generic error"},
            {-1, ANDROID_LOG_ERROR, "Transfer file error"},
            {-2, ANDROID_LOG_ERROR, "Update execution error"},
            {-3, ANDROID_LOG_ERROR, "Unable to hook the bootloader"},
            {-4, ANDROID_LOG_ERROR, "Metadata parsing error"},
            {-5, ANDROID_LOG_ERROR, "Load archive error"},
            {-6, ANDROID_LOG_ERROR, "Rule checking error"},
            {-7, 0, ""},
            {-8, 0, ""},
            {2, 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.result);
        cvtest::LogCapture log;
        android::ManageReturn(c.result);
        const std::vector<cvtest::LogLine> expected =
                c.priority != 0 ? std::vector<cvtest::LogLine>{{c.priority, kTag, c.text}}
                                : std::vector<cvtest::LogLine>{};
        EXPECT_EQ(log.lines(), expected);
    }
}

} // namespace
