// The library's entry point: registers the updater's natives.
#include <jni.h>

#include "cv/export.h"
#include "updater_jni.h"
#include "updater_log.h"

namespace {
// The source name that FZ_LOCATED puts before each message logged here.
constexpr char kLogSource[] = "onload";
} // namespace

extern "C" CV_EXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    // Without a JNIEnv for version 1.4 nothing can be registered, so -1 makes the library load
    // fail.
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) {
        FZ_LOCATED(ANDROID_LOG_ERROR, "JNI_OnLoad", "GetEnv failed!");
        return -1;
    }
    android::register_Ferrox_Zirra_Updater(env);
    return JNI_VERSION_1_4;
}
