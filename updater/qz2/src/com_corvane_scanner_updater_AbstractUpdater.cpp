// Natives of com.corvane.scanner.updater.AbstractUpdater: glue between Java and the sessions.
#include <jni.h>
#include <nativehelper/JNIHelp.h>
#include <nativehelper/scoped_primitive_array.h>
#include <nativehelper/scoped_utf_chars.h>

#include "cpld/jedec_parser.h"
#include "cv/export.h"
#include "update_sessions.h"

namespace {

// Null strings and arrays answer false before they are touched (the scoped helpers would throw).

jboolean native_isApplUpdateRequired(JNIEnv* env, jobject, jstring wanted, jintArray ids) {
    // This runs before the scoped helpers are built, so a null never reaches them.
    if (wanted == nullptr || ids == nullptr) return JNI_FALSE;
    const ScopedUtfChars text(env, wanted);
    const ScopedIntArrayRO elements(env, ids);
    // This tests whether `id` equals any element of the Java int array. A match makes the lambda
    // return true at once; an empty array gives false.
    const auto listed = [&](uint8_t id) {
        // The length is asked again for every element.
        for (jsize i = 0; i < env->GetArrayLength(ids); ++i) {
            if (elements[static_cast<size_t>(i)] == id) return true;
        }
        return false;
    };
    // The session query gets the wanted text and this membership test. Its bool comes back through
    // guarded as the jboolean.
    return qz2_session::guarded(
            [&] { return qz2_session::IsApplUpdateRequired(text.c_str(), listed); });
}

// The Java object goes to the session along with the path, so the session can reach back into Java
// during the update.
jboolean native_updateScanEngineAppl(JNIEnv* env, jobject obj, jstring path) {
    if (path == nullptr) return JNI_FALSE;
    const ScopedUtfChars text(env, path);
    return qz2_session::guarded(
            [&] { return qz2_session::RunApplicationUpdate(env, obj, text.c_str()); });
}

jboolean native_isCpldUpdateRequired(JNIEnv* env, jobject, jstring wanted) {
    if (wanted == nullptr) return JNI_FALSE;
    const ScopedUtfChars text(env, wanted);
    return qz2_session::guarded([&] { return qz2_session::IsCpldUpdateRequired(text.c_str()); });
}

// This stores the folder for the JEDEC parser's data files. A null folder returns without a
// change, and nothing is reported back to Java.
void native_setupCpldBinPath(JNIEnv* env, jobject, jstring dir) {
    if (dir == nullptr) return;
    const ScopedUtfChars text(env, dir);
    parserJedecFileSetup(text.c_str());
}

jboolean native_updateScanEngineCpld(JNIEnv* env, jobject obj, jstring path) {
    if (path == nullptr) return JNI_FALSE;
    const ScopedUtfChars text(env, path);
    return qz2_session::guarded([&] { return qz2_session::RunCpldUpdate(env, obj, text.c_str()); });
}

// guarded is handed a callable that returns bool, so the lambda returns true. The result is then
// dropped because the Java method is void.
void native_finalizeUpdate(JNIEnv*, jobject) {
    qz2_session::guarded([] {
        qz2_session::FinalizeUpdate();
        return true;
    });
}

// Each entry pairs a Java method name and JNI signature with its native function. For example,
// "(Ljava/lang/String;[I)Z" takes a String and an int[] and returns boolean. A name or signature
// that differs from the Java declaration makes registration fail.
const JNINativeMethod kMethods[] = {
        {"native_isApplUpdateRequired", "(Ljava/lang/String;[I)Z",
         reinterpret_cast<void*>(native_isApplUpdateRequired)},
        {"native_updateScanEngineAppl", "(Ljava/lang/String;)Z",
         reinterpret_cast<void*>(native_updateScanEngineAppl)},
        {"native_isCpldUpdateRequired", "(Ljava/lang/String;)Z",
         reinterpret_cast<void*>(native_isCpldUpdateRequired)},
        {"native_setupCpldBinPath", "(Ljava/lang/String;)V",
         reinterpret_cast<void*>(native_setupCpldBinPath)},
        {"native_updateScanEngineCpld", "(Ljava/lang/String;)Z",
         reinterpret_cast<void*>(native_updateScanEngineCpld)},
        {"native_finalizeUpdate", "()V", reinterpret_cast<void*>(native_finalizeUpdate)},
};

// The class name is written with slashes, the form FindClass and registration expect.
constexpr char kClassName[] = "com/corvane/scanner/updater/AbstractUpdater";

} // namespace

namespace android {

CV_EXPORT int register_scanner_Quarzo2Updater(JNIEnv* env) {
    // The class is looked up first so that a missing class ends here with -1, before the
    // registration helper is called.
    jclass cls = env->FindClass(kClassName);
    if (cls == nullptr) {
        // A failed FindClass leaves a Java exception pending. It is cleared so the caller can go
        // on.
        env->ExceptionClear(); // the library still loads
        return -1;
    }
    // The reference is only needed for the existence check, so it is released at once.
    env->DeleteLocalRef(cls);
    return jniRegisterNativeMethods(env, kClassName, kMethods,
                                    sizeof(kMethods) / sizeof(kMethods[0]));
}

} // namespace android

// The registration result is ignored, so the library loads even when its natives were not bound.
// Only a failure to get a JNIEnv at version 1.4 makes the load fail with -1.
extern "C" CV_EXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) return -1;
    android::register_scanner_Quarzo2Updater(env);
    return JNI_VERSION_1_4;
}
