// JNI natives of com.corvane.formatter.StandardFormatter: glue between Java byte arrays and the
// conversions.
#include <jni.h>
#include <log/log.h>
#include <nativehelper/JNIHelp.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "auspost.h"
#include "cv/export.h"
#include "symbology.h"

namespace android {

CV_EXPORT int register_android_server_StandardFormatter(JNIEnv* env);

namespace {

constexpr const char* kClassName = "com/corvane/formatter/StandardFormatter";

// Elements of a Java byte array, released in the given mode (0 copies back, JNI_ABORT does
// not) when it goes out of scope. A null array gives no elements.
class ByteArrayElements {
  public:
    ByteArrayElements(JNIEnv* env, jbyteArray array, jint releaseMode)
        : mEnv(env),
          mArray(array),
          mReleaseMode(releaseMode),
          mBytes(array ? env->GetByteArrayElements(array, nullptr) : nullptr),
          mLength(mBytes ? env->GetArrayLength(array) : 0) {}
    ~ByteArrayElements() {
        if (mBytes) {
            mEnv->ReleaseByteArrayElements(mArray, mBytes, mReleaseMode);
        }
    }
    ByteArrayElements(const ByteArrayElements&) = delete;
    ByteArrayElements& operator=(const ByteArrayElements&) = delete;

    jbyte* get() const { return mBytes; }
    // Java lengths are not trusted: a negative one counts as 0, none reaches past the array.
    jint clamp(jint javaLength) const { return std::clamp(javaLength, 0, mLength); }

  private:
    // set in ctor, never change
    JNIEnv* const mEnv;
    const jbyteArray mArray;
    const jint mReleaseMode;
    jbyte* const mBytes;
    const jint mLength;
};

// One array converted in place, released in releaseMode.
template <auto convert, jint releaseMode>
jint convertInPlace(JNIEnv* env, jobject, jbyteArray data, jint length) {
    ByteArrayElements bytes(env, data, releaseMode);
    if (!bytes.get()) {
        return 0;
    }
    return convert(bytes.get(), bytes.clamp(length));
}

// Input released without copy-back, output with copy-back; extra arguments pass through.
template <auto convert, typename... Extra>
jint convertCopy(JNIEnv* env, jobject, jbyteArray in, jint inLength, jbyteArray out, jint outLength,
                 Extra... extra) {
    ByteArrayElements input(env, in, JNI_ABORT);
    ByteArrayElements output(env, out, 0);
    if (!input.get() || !output.get()) {
        return 0;
    }
    return convert(input.get(), input.clamp(inLength), output.get(), output.clamp(outLength),
                   extra...);
}

// The Australia Post conversion works on a copy of its input (GetByteArrayRegion), so Java never
// sees the input changed whatever the VM does with array copies; it uses library-wide state,
// so calls are serialised.
jint ausPostalFormatter(JNIEnv* env, jobject, jbyteArray in, jint inLength, jbyteArray out,
                        jint outLength) {
    if (!in) {
        return 0;
    }
    const jint length = std::clamp(inLength, 0, env->GetArrayLength(in));
    std::vector<jbyte> input(length);
    env->GetByteArrayRegion(in, 0, length, input.data());
    ByteArrayElements output(env, out, 0);
    if (!output.get()) {
        return 0;
    }
    static std::mutex sMutex;
    std::lock_guard<std::mutex> lock(sMutex);
    return AusPostalFormatter(input.data(), length, output.get(), output.clamp(outLength));
}

const JNINativeMethod kMethods[] = {
        {"code32Conversion", "([BI[BI)I", reinterpret_cast<void*>(convertCopy<Aux32>)},
        {"code39FullAsciiConversion", "([BI)I",
         reinterpret_cast<void*>(convertInPlace<FullAsciiConv, 0>)},
        {"codabarCheckMod16", "([BI)I",
         reinterpret_cast<void*>(convertInPlace<CheckMod16, JNI_ABORT>)},
        {"CodabarFormatter", "([BI[BII)I",
         reinterpret_cast<void*>(convertCopy<CodabarFormatter, jint>)},
        {"upcEtoUpcA", "([BI[BI)I", reinterpret_cast<void*>(convertCopy<UpcE_to_UpcA>)},
        {"convertToISSN", "([BI)I", reinterpret_cast<void*>(convertInPlace<convertToISSN, 0>)},
        {"convertToISBN", "([BI)I", reinterpret_cast<void*>(convertInPlace<convertToISBN, 0>)},
        {"ausPostalFormatter", "([BI[BI)I", reinterpret_cast<void*>(ausPostalFormatter)},
};

} // namespace

int register_android_server_StandardFormatter(JNIEnv* env) {
    jclass clazz = env->FindClass(kClassName);
    if (clazz == nullptr) {
        // Leave no NoClassDefFoundError pending, so the library still loads.
        env->ExceptionClear();
        return -1;
    }
    env->DeleteLocalRef(clazz);
    return jniRegisterNativeMethods(env, kClassName, kMethods, NELEM(kMethods));
}

} // namespace android

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) {
        ALOGE("GetEnv failed!");
        return -1;
    }
    android::register_android_server_StandardFormatter(env);
    return JNI_VERSION_1_4;
}
