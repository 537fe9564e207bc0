// Library entry point: registers the natives of the three services.
#include <android/log.h>
#include <jni.h>

#include "cv/export.h"
#include "definitions.h"
#include "registration.h"

extern "C" CV_EXPORT jint JNI_OnLoad(JavaVM* vm, void* /* reserved */) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) {
        __android_log_write(ANDROID_LOG_ERROR, nullptr, "GetEnv failed!");
        return -1;
    }
    // Results are not checked: a service class that is missing is only skipped.
    android::register_android_server_LedManagerService(env);
    android::register_android_server_DeviceManager(env);
    android::register_android_server_KeyRemapManagerService(env);
    return JNI_VERSION_1_4;
}
