// libsymbolformat's load entry with a stand-in VM, and its exported symbols.
#include <errno.h>
#include <jni.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cvtest/log_capture.h"
#include "cvtest/symbols.h"

namespace android {
// Returns -1 in the first test, where FindClass fails.
int register_android_server_StandardFormatter(JNIEnv* env);
}

namespace {

// A VM and environment whose few used functions a test scripts.
struct FakeJni {
    // The fake's state is static because the function tables hold captureless lambdas, which
    // cannot reach an instance.
    static inline jint sGetEnvResult = JNI_OK;
    static inline jint sRequestedVersion = 0;
    static inline int sExceptionClears = 0;
    // Set by FindClass, cleared by ExceptionClear.
    static inline bool sExceptionPending = false;

    // Value-initialized, so every function the fake does not assign is a null pointer.
    JNINativeInterface envFunctions{};
    _JNIEnv env{};
    JNIInvokeInterface vmFunctions{};
    _JavaVM vm{};

    FakeJni() {
        // Always fails and leaves an exception pending, as a missing class would.
        envFunctions.FindClass = [](JNIEnv*, const char*) -> jclass {
            sExceptionPending = true; // NoClassDefFoundError
            return nullptr;
        };
        envFunctions.ExceptionClear = [](JNIEnv*) {
            sExceptionPending = false;
            ++sExceptionClears;
        };
        env.functions = &envFunctions;
        vmFunctions.GetEnv = [](JavaVM*, void** out, jint version) -> jint {
            sRequestedVersion = version;
            *out = sGetEnvResult == JNI_OK ? sEnv : nullptr;
            return sGetEnvResult;
        };
        vm.functions = &vmFunctions;
        // Points at this instance's environment and stays valid only while the FakeJni object
        // lives.
        sEnv = &env;
    }

    static inline JNIEnv* sEnv = nullptr;
};

TEST(FormatterLoad, MissingClassStillLoads) {
    FakeJni jni;
    EXPECT_EQ(-1, android::register_android_server_StandardFormatter(&jni.env));
    EXPECT_FALSE(FakeJni::sExceptionPending);

    EXPECT_EQ(0x10004, JNI_OnLoad(&jni.vm, nullptr));
    EXPECT_EQ(0x10004, FakeJni::sRequestedVersion);
    EXPECT_FALSE(FakeJni::sExceptionPending);
    // The test expects one clear from the direct registration call and one from the load.
    EXPECT_EQ(2, FakeJni::sExceptionClears);
}

TEST(FormatterLoad, GetEnvFailureFailsTheLoad) {
    FakeJni jni;
    FakeJni::sGetEnvResult = JNI_EVERSION;
    // Collects log lines written while the capture is alive.
    cvtest::LogCapture log;
    EXPECT_EQ(-1, JNI_OnLoad(&jni.vm, nullptr));
    ASSERT_EQ(1u, log.lines().size());
    EXPECT_EQ(ANDROID_LOG_ERROR, log.lines()[0].priority);
    EXPECT_EQ("GetEnv failed!", log.lines()[0].text);
    // Logged without a tag: liblog puts in its default, the program's name.
    EXPECT_EQ(program_invocation_short_name, log.lines()[0].tag);
    // No clears means registration was never reached after GetEnv failed.
    EXPECT_EQ(0, FakeJni::sExceptionClears); // nothing registered
}

TEST(FormatterLibrary, ExportsEntryPointsAndConversions) {
    const auto symbols =
            cvtest::exportedSymbols(cvtest::stagedPath("system/lib/libsymbolformat.so"));
    std::set<std::string> names;
    // Only names enter the set; symbol types are checked one by one below.
    for (const auto& [name, type] : symbols)
        names.insert(name);
    const std::set<std::string> expected = {
            "JNI_OnLoad", "_ZN7android41register_android_server_StandardFormatterEP7_JNIEnv",
            // Symbology conversions.
            "Aux32", "FullAsciiConv", "LookUpCodabar", "CheckMod16", "CodabarFormatter",
            "UpcE_to_UpcA", "UpcA_to_UpcE", "convertToISSN", "convertToISBN",
            // Australia Post decoding.
            "bcmsg", "AusPostalFormatter", "AusPostalRawData2NormalizedFormat",
            "DecodeCustomerInfo", "ApplyDecodeN", "ApplyDecodeC", "BuildBarcode", "BuildBarcode37",
            "BuildBarcode52", "BuildBarcode67", "ConvertB", "ConvertN", "ConvertC", "ConvertZ",
            "ConvertFill", "AppendRSParity", "RSInitialise", "RSEncode", "GetParitySymbols"};
    // Set equality fails on any missing export and on any extra one.
    EXPECT_EQ(expected, names);
    // 'T' is the nm letter for a global symbol in the text section.
    EXPECT_EQ('T', symbols.at("JNI_OnLoad"));
    // Upper-casing accepts 'd' or 'D', a data-section symbol whether local or global.
    EXPECT_EQ('D', std::toupper(symbols.at("bcmsg")));
}

} // namespace
