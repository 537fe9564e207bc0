/*
 * Wraps the JNI lookups used by the natives so that each failure clears the pending Java exception
 * and answers nullptr, false or -1. Every other helper calls clearedException right after its JNI
 * call. registerNatives looks the class up itself before handing it to jniRegisterNativeMethods.
 */
#include "jni_support.h"

#include <nativehelper/JNIHelp.h>
#include <nativehelper/ScopedLocalRef.h>

#include <string>

#include "cv/java_text.h"

namespace services {

bool clearedException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

jclass findClass(JNIEnv* env, const char* name) {
    jclass c = env->FindClass(name);
    if (clearedException(env)) return nullptr;
    return c;
}

bool readStaticInt(JNIEnv* env, jclass c, const char* name, int* value) {
    const jfieldID field = env->GetStaticFieldID(c, name, "I");
    // A missing field raises an exception, which is cleared here, and *value keeps its old
    // contents.
    if (clearedException(env) || field == nullptr) return false;
    *value = env->GetStaticIntField(c, field);
    return true;
}

jmethodID findConstructor(JNIEnv* env, jclass c, const char* signature) {
    const jmethodID init = env->GetMethodID(c, "<init>", signature);
    if (clearedException(env)) return nullptr;
    return init;
}

int registerNatives(JNIEnv* env, const char* className, const JNINativeMethod* methods, int count) {
    // The helper ends the process on a class it cannot find.
    ScopedLocalRef<jclass> c(env, findClass(env, className));
    // A missing class answers -1 here, so jniRegisterNativeMethods is never reached for it.
    if (c == nullptr) return -1;
    return jniRegisterNativeMethods(env, className, methods, count);
}

jstring newDeviceString(JNIEnv* env, const char* text) {
    const std::string safe = cv::toModifiedUtf8(text);
    jstring s = env->NewStringUTF(safe.c_str());
    if (clearedException(env)) return nullptr;
    return s;
}

} // namespace services
