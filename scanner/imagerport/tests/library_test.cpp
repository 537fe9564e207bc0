// The staged libimagerport2.so through its edge: its exports and its JNI entry point.
#include <dlfcn.h>
#include <jni.h>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "cvtest/log_capture.h"
#include "cvtest/symbols.h"

namespace {

// Both tests resolve this path through cvtest::stagedPath.
const std::string kLibrary = "system/lib/libimagerport2.so";

// The whole map is compared, so an added, missing or retyped export fails the test.
TEST(Library, ExportsTheFactoryTheEntryPointAndTheEngineState) {
    const std::map<std::string, char> expected = {
            {"getscanengine", 'T'}, {"JNI_OnLoad", 'T'},        {"camera", 'B'},
            {"g_cvdev", 'B'},       {"vsyncNotification", 'B'},
    };
    EXPECT_EQ(expected, cvtest::exportedSymbols(cvtest::stagedPath(kLibrary)));
}

jint gEnvResult;

// Stands in for the VM's GetEnv. It hands out an env only when gEnvResult is JNI_OK, and reports
// gEnvResult only for version 1.4, else JNI_EVERSION.
jint fakeGetEnv(JavaVM*, void** env, jint version) {
    // It is static, so the pointer handed out stays valid after return.
    static JNIEnv fakeEnv{};
    *env = gEnvResult == JNI_OK ? &fakeEnv : nullptr;
    return version == JNI_VERSION_1_4 ? gEnvResult : JNI_EVERSION;
}

class OnLoad : public testing::TestWithParam<jint> {};

TEST_P(OnLoad, AcceptsAVmOfJni14Only) {
    cvtest::LogCapture log;
    void* library = dlopen(cvtest::stagedPath(kLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    auto onLoad = reinterpret_cast<jint (*)(JavaVM*, void*)>(dlsym(library, "JNI_OnLoad"));
    ASSERT_NE(nullptr, onLoad);

    // Only GetEnv is filled in, so the test holds only while JNI_OnLoad calls nothing else on the
    // VM.
    JNIInvokeInterface functions{};
    functions.GetEnv = fakeGetEnv;
    JavaVM vm{};
    vm.functions = &functions;
    // This is set before onLoad runs, because fakeGetEnv reads it.
    gEnvResult = GetParam();
    if (GetParam() == JNI_OK) {
        // 0x10004 is JNI_VERSION_1_4, the version JNI_OnLoad reports on success.
        EXPECT_EQ(0x10004, onLoad(&vm, nullptr));
        EXPECT_EQ(0, log.count("GetEnv failed!"));
    } else {
        // -1 is JNI_ERR.
        EXPECT_EQ(-1, onLoad(&vm, nullptr));
        // No tag of its own: liblog fills in the process's default tag.
        const auto lines = log.lines();
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [](const auto& l) { return l.text == "GetEnv failed!"; });
        ASSERT_NE(lines.end(), line);
        EXPECT_EQ(ANDROID_LOG_ERROR, line->priority);
        // The tag must not be one of the module's own, such as "CV-NativeProxy".
        EXPECT_EQ(std::string::npos, line->tag.find("CV-")) << line->tag;
    }
    dlclose(library);
}

// Success, a version refusal and a detached thread; both failures must take the same path.
INSTANTIATE_TEST_SUITE_P(Env, OnLoad, testing::Values(JNI_OK, JNI_EVERSION, JNI_EDETACHED));

} // namespace
