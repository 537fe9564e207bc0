// Natives of com.corvane.scanner.updater.AbstractUpdater: glue between Java and the sessions.
#include <jni.h>
#include <nativehelper/JNIHelp.h>

#include "cpld/jedec_parser.h"
#include "cv/export.h"
#include "update_sessions.h"

namespace {

// A Java string as modified UTF-8 for the length of one call; null for a null string.
class JavaText {
  public:
    JavaText(JNIEnv* env, jstring string)
        : mEnv(env),
          mString(string),
          mChars(string ? env->GetStringUTFChars(string, nullptr) : nullptr) {}
    ~JavaText() {
        if (mChars != nullptr) mEnv->ReleaseStringUTFChars(mString, mChars);
    }
    JavaText(const JavaText&) = delete;
    JavaText& operator=(const JavaText&) = delete;

    const char* get() const { return mChars; }

  private:
    JNIEnv* mEnv;
    jstring mString;
    const char* mChars;
};

// The elements of a Java int array, released without copying back.
class JavaInts {
  public:
    JavaInts(JNIEnv* env, jintArray array)
        : mEnv(env),
          mArray(array),
          mElements(array ? env->GetIntArrayElements(array, nullptr) : nullptr) {}
    ~JavaInts() {
        if (mElements != nullptr) mEnv->ReleaseIntArrayElements(mArray, mElements, JNI_ABORT);
    }
    JavaInts(const JavaInts&) = delete;
    JavaInts& operator=(const JavaInts&) = delete;

    const jint* get() const { return mElements; }

  private:
    JNIEnv* mEnv;
    jintArray mArray;
    jint* mElements;
};

jboolean native_isApplUpdateRequired(JNIEnv* env, jobject, jstring wanted, jintArray ids) {
    const JavaText text(env, wanted);
    const JavaInts elements(env, ids);
    if (text.get() == nullptr || elements.get() == nullptr) return JNI_FALSE;
    const auto listed = [&](uint8_t id) {
        // The length is asked again for every element.
        for (jsize i = 0; i < env->GetArrayLength(ids); ++i) {
            if (elements.get()[i] == id) return true;
        }
        return false;
    };
    return qz2_session::guarded(
            [&] { return qz2_session::IsApplUpdateRequired(text.get(), listed); });
}

jboolean native_updateScanEngineAppl(JNIEnv* env, jobject obj, jstring path) {
    const JavaText text(env, path);
    if (text.get() == nullptr) return JNI_FALSE;
    return qz2_session::guarded(
            [&] { return qz2_session::RunApplicationUpdate(env, obj, text.get()); });
}

jboolean native_isCpldUpdateRequired(JNIEnv* env, jobject, jstring wanted) {
    const JavaText text(env, wanted);
    if (text.get() == nullptr) return JNI_FALSE;
    return qz2_session::guarded([&] { return qz2_session::IsCpldUpdateRequired(text.get()); });
}

void native_setupCpldBinPath(JNIEnv* env, jobject, jstring dir) {
    const JavaText text(env, dir);
    if (text.get() != nullptr) parserJedecFileSetup(text.get());
}

jboolean native_updateScanEngineCpld(JNIEnv* env, jobject obj, jstring path) {
    const JavaText text(env, path);
    if (text.get() == nullptr) return JNI_FALSE;
    return qz2_session::guarded([&] { return qz2_session::RunCpldUpdate(env, obj, text.get()); });
}

void native_finalizeUpdate(JNIEnv*, jobject) {
    qz2_session::guarded([] {
        qz2_session::FinalizeUpdate();
        return true;
    });
}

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

constexpr char kClassName[] = "com/corvane/scanner/updater/AbstractUpdater";

} // namespace

namespace android {

CV_EXPORT int register_scanner_Quarzo2Updater(JNIEnv* env) {
    jclass cls = env->FindClass(kClassName);
    if (cls == nullptr) {
        env->ExceptionClear(); // the library still loads
        return -1;
    }
    env->DeleteLocalRef(cls);
    return jniRegisterNativeMethods(env, kClassName, kMethods,
                                    sizeof(kMethods) / sizeof(kMethods[0]));
}

} // namespace android

extern "C" CV_EXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) return -1;
    android::register_scanner_Quarzo2Updater(env);
    return JNI_VERSION_1_4;
}
