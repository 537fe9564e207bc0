// libscanToKDX's entry points with a stand-in VM, and its exported symbols.
#include <jni.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_test_support.h"
#include "com_corvane_scanner_GenericKDXScanner.h"
#include "cvtest/symbols.h"

namespace scantokdx::test {
namespace {

// The source file name that the bridge's log lines must carry.
constexpr char kFile[] = "onload.cpp";

// A VM and environment with the few functions registration uses; classes are found by name
// unless missing, and registered methods are recorded.
struct FakeJni {
    // The fake functions are captureless lambdas, converted to plain function pointers, so they
    // reach their state only through these statics.
    static inline bool sClassMissing = false;
    static inline bool sExceptionPending = false;
    static inline jint sGetEnvResult = JNI_OK;
    static inline std::vector<std::string> sStaticFields;
    // class name -> "name signature" of each method, in order
    static inline std::map<std::string, std::vector<std::string>> sRegistered;
    // Set by the constructor and handed out by `GetEnv`.
    static inline JNIEnv* sEnv = nullptr;

    JNINativeInterface envFunctions{};
    // The C++ `JNIEnv` is `_JNIEnv`, whose `functions` member points at the table filled below.
    _JNIEnv env{};
    JNIInvokeInterface vmFunctions{};
    _JavaVM vm{};

    FakeJni() {
        // A class handle is a heap string holding the class name, which `RegisterNatives` reads
        // back to key its record.
        envFunctions.FindClass = [](JNIEnv*, const char* name) -> jclass {
            if (sClassMissing) {
                // The pending flag models the exception the VM would throw; the tests expect the
                // bridge to clear it through `ExceptionClear`.
                sExceptionPending = true; // NoClassDefFoundError
                return nullptr;
            }
            return reinterpret_cast<jclass>(new std::string(name));
        };
        // The global reference is a copy of the string, so deleting the local one leaves it
        // usable.
        envFunctions.NewGlobalRef = [](JNIEnv*, jobject object) -> jobject {
            return reinterpret_cast<jobject>(
                    new std::string(*reinterpret_cast<std::string*>(object)));
        };
        envFunctions.DeleteLocalRef = [](JNIEnv*, jobject object) {
            delete reinterpret_cast<std::string*>(object);
        };
        envFunctions.GetStaticFieldID = [](JNIEnv*, jclass, const char* name,
                                           const char* signature) -> jfieldID {
            sStaticFields.push_back(std::string(name) + " " + signature);
            // The ID is the new count, so the first field gets 1 and no ID is ever null.
            return reinterpret_cast<jfieldID>(sStaticFields.size());
        };
        envFunctions.RegisterNatives = [](JNIEnv*, jclass clazz, const JNINativeMethod* methods,
                                          jint count) -> jint {
            std::vector<std::string>& table = sRegistered[*reinterpret_cast<std::string*>(clazz)];
            for (jint i = 0; i < count; ++i) {
                // Every registered method must point at a function.
                EXPECT_NE(nullptr, methods[i].fnPtr);
                table.push_back(std::string(methods[i].name) + " " + methods[i].signature);
            }
            return JNI_OK;
        };
        envFunctions.ExceptionClear = [](JNIEnv*) { sExceptionPending = false; };
        envFunctions.ExceptionCheck = [](JNIEnv*) -> jboolean { return sExceptionPending; };
        env.functions = &envFunctions;
        vmFunctions.GetEnv = [](JavaVM*, void** out, jint version) -> jint {
            EXPECT_EQ(JNI_VERSION_1_4, version);
            *out = sGetEnvResult == JNI_OK ? sEnv : nullptr;
            return sGetEnvResult;
        };
        vm.functions = &vmFunctions;
        sEnv = &env;
    }
};

TEST(BridgeLoad, RegistersBothTables) {
    FakeJni jni;
    // 0x10004 is `JNI_VERSION_1_4`, the version `JNI_OnLoad` must return on success.
    EXPECT_EQ(0x10004, JNI_OnLoad(&jni.vm, nullptr));
    EXPECT_EQ((std::vector<std::string>{"sSector0Path Ljava/lang/String;",
                                        "sSector1Path Ljava/lang/String;"}),
              FakeJni::sStaticFields);
    // Methods are recorded in registration order under each class name, so both the tables and
    // their order are checked.
    EXPECT_EQ((std::map<std::string, std::vector<std::string>>{
                      {"com/corvane/scanner/GenericKDXScanner",
                       {"connectToKDX (Ljava/lang/String;)Z", "deinitLowLevel ()Z"}},
                      {"com/corvane/scanner/KDXCmdThread", {"scanEnable ()I", "scanDisable ()I"}}}),
              FakeJni::sRegistered);
}

TEST(BridgeLoad, MissingScannerClassStillLoads) {
    FakeJni jni;
    FakeJni::sClassMissing = true;
    // Without the class, registration returns -1, and the bridge clears the pending exception
    // before returning, so loading still succeeds.
    EXPECT_EQ(-1, android::register_scanner_GenericKDXScanner(&jni.env));
    EXPECT_FALSE(FakeJni::sExceptionPending);
    EXPECT_EQ(0x10004, JNI_OnLoad(&jni.vm, nullptr));
    EXPECT_FALSE(FakeJni::sExceptionPending);
    EXPECT_TRUE(FakeJni::sRegistered.empty());
}

TEST(BridgeLoad, NoEnvironment) {
    cvtest::LogCapture log;
    FakeJni jni;
    // `JNI_EDETACHED` from `GetEnv` makes loading fail with -1, and nothing is registered.
    FakeJni::sGetEnvResult = JNI_EDETACHED;
    EXPECT_EQ(-1, JNI_OnLoad(&jni.vm, nullptr));
    EXPECT_TRUE(hasLocated(log, ANDROID_LOG_ERROR, kFile, "JNI_OnLoad", "GetEnv failed!"));
    EXPECT_TRUE(FakeJni::sRegistered.empty());

    JNI_OnUnload(&jni.vm, nullptr); // carries on without an environment
    EXPECT_TRUE(hasLocated(log, ANDROID_LOG_ERROR, kFile, "JNI_OnUnload", "GetEnv failed!"));
}

TEST(BridgeLibrary, ExportsOnlyItsEntryPoints) {
    std::vector<std::string> names;
    for (const auto& [name, type] :
         cvtest::exportedSymbols(cvtest::stagedPath("system/lib/libscanToKDX.so"))) {
        // The standard library's weak template instances (kept by the sanitizer build) are not
        // the library's own.
        const bool stdTemplate =
                type == 'W' && (name.rfind("_ZNSt", 0) == 0 || name.rfind("_ZNKSt", 0) == 0 ||
                                name.rfind("_ZSt", 0) == 0);
        if (!stdTemplate) names.push_back(name);
    }
    // The list is compared in order; the two mangled names are
    // `android::register_scanner_GenericKDXScanner(_JNIEnv*)` and its unregister counterpart.
    EXPECT_EQ((std::vector<std::string>{
                      "JNI_OnLoad", "JNI_OnUnload",
                      "_ZN7android34register_scanner_GenericKDXScannerEP7_JNIEnv",
                      "_ZN7android36unregister_scanner_GenericKDXScannerEP7_JNIEnv"}),
              names);
}

} // namespace
} // namespace scantokdx::test
