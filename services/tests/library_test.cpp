// libcorvane_servers' load entry with a stand-in VM, and its exported symbols.
#include <errno.h>
#include <jni.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "cvtest/log_capture.h"
#include "cvtest/symbols.h"

namespace {

// A JavaVM whose GetEnv fails with JNI_EVERSION and records the version asked for.
TEST(ServersLoad, GetEnvFailureFailsTheLoad) {
    // Static, because only a lambda without captures converts to the GetEnv function pointer.
    static jint requested = 0;
    JNIInvokeInterface functions{};
    functions.GetEnv = [](JavaVM*, void** env, jint version) -> jint {
        requested = version;
        *env = nullptr;
        return JNI_EVERSION;
    };
    // Every other invocation entry is null, so JNI_OnLoad must call nothing but GetEnv before
    // returning.
    _JavaVM vm{};
    vm.functions = &functions;
    cvtest::LogCapture log;

    EXPECT_EQ(-1, JNI_OnLoad(&vm, nullptr));
    // 0x10004 is JNI_VERSION_1_4.
    EXPECT_EQ(0x10004, requested);
    // Logged without a tag: liblog puts in its default, the program's name.
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, program_invocation_short_name, "GetEnv failed!"));
}

// The exported names must match exactly, so any symbol added to or dropped from the exports fails.
TEST(ServersLibrary, ExportsEntryPointsRegistrationAndTables) {
    const auto symbols =
            cvtest::exportedSymbols(cvtest::stagedPath("system/lib/libcorvane_servers.so"));
    std::set<std::string> names;
    for (const auto& [name, type] : symbols) {
        // Leave out version nodes, the sanitizer build's ODR indicators and the standard
        // library's weak template instances (which an unoptimised build keeps).
        const bool stdTemplate =
                type == 'W' && (name.rfind("_ZNSt", 0) == 0 || name.rfind("_ZNKSt", 0) == 0 ||
                                name.rfind("_ZSt", 0) == 0);
        // nm's type 'A' marks absolute symbols, as version nodes appear.
        if (type != 'A' && name.rfind("__odr_asan", 0) != 0 && !stdTemplate) names.insert(name);
    }
    const std::set<std::string> expected = {
            "JNI_OnLoad",
            "_ZN7android41register_android_server_LedManagerServiceEP7_JNIEnv",
            "_ZN7android37register_android_server_DeviceManagerEP7_JNIEnv",
            "_ZN7android46register_android_server_KeyRemapManagerServiceEP7_JNIEnv",
            "_ZN7android15getAvailableLEDEP7_JNIEnvi",
            "mBatteryType",
            "mBootType",
            "mSecureBootType",
            "mHardwareRevision",
            "mGPSType",
            "mGSMType",
            "mLEDType",
            "mReaderType",
            "mWakeupType",
            "mWIFIType",
            "mKeyboardType",
            "mDeviceIDType"};
    EXPECT_EQ(expected, names);
    // 'T' is a global symbol in the text section.
    EXPECT_EQ('T', symbols.at("JNI_OnLoad"));
    for (const char* table : {"mBatteryType", "mReaderType", "mDeviceIDType"}) {
        const char type = symbols.at(table);
        // 'B' and 'D' are global symbols in uninitialised and initialised data.
        EXPECT_TRUE(type == 'B' || type == 'D') << table << " is not data: " << type;
    }
}

} // namespace
