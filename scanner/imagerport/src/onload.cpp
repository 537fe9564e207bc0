// Library entry point for Java callers: checks the VM's JNI version, registers nothing.
#include <jni.h>
#include <log/log.h>
#include "cv/export.h"

extern "C" CV_EXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) {
        __android_log_print(ANDROID_LOG_ERROR, nullptr, "GetEnv failed!");
        return -1;
    }
    return JNI_VERSION_1_4;
}
