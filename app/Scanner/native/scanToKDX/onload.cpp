// Entry points of libscanToKDX.
#include <jni.h>

#include "com_corvane_scanner_GenericKDXScanner.h"
#include "cv/export.h"
#include "scan_to_kdx_log.h"

extern "C" {

CV_EXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) {
        KDX_LOGE("GetEnv failed!");
        return -1;
    }
    // The registration result is ignored. The library therefore still loads and reports JNI 1.4
    // when the scanner class or its natives are missing.
    android::register_scanner_GenericKDXScanner(env);
    return JNI_VERSION_1_4;
}

CV_EXPORT void JNI_OnUnload(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) {
        KDX_LOGE("GetEnv failed!");
    }
    // This is reached even when GetEnv failed, since the unregister call does not use env.
    android::unregister_scanner_GenericKDXScanner(env);
}

} // extern "C"
