/*
 * Copies values between JNI and C++. text and bytes read Java values into C++ copies that the
 * caller owns. byteArray and stringArray build new Java arrays, returned as local references that
 * the native code hands back to Java.
 */
#include "jni_arrays.h"

namespace cvtest::jni {

// A null jstring and a failed GetStringUTFChars both give an empty string. The characters are
// released only when they were obtained.
std::string text(JNIEnv* env, jstring string) {
    if (string == nullptr) return {};
    const char* chars = env->GetStringUTFChars(string, nullptr);
    std::string copy = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(string, chars);
    return copy;
}

// The vector is sized from the array length before the region copy, so a zero-length array gives
// an empty vector.
std::vector<uint8_t> bytes(JNIEnv* env, jbyteArray array) {
    std::vector<uint8_t> copy(static_cast<size_t>(env->GetArrayLength(array)));
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(copy.size()),
                            reinterpret_cast<jbyte*>(copy.data()));
    return copy;
}

jbyteArray byteArray(JNIEnv* env, const std::vector<uint8_t>& bytes) {
    jbyteArray result = env->NewByteArray(static_cast<jsize>(bytes.size()));
    env->SetByteArrayRegion(result, 0, static_cast<jsize>(bytes.size()),
                            reinterpret_cast<const jbyte*>(bytes.data()));
    return result;
}

// Each element's local reference is deleted once the array holds it, so a long list does not fill
// the local reference table.
jobjectArray stringArray(JNIEnv* env, const std::vector<std::string>& lines) {
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray result =
            env->NewObjectArray(static_cast<jsize>(lines.size()), stringClass, nullptr);
    for (size_t i = 0; i < lines.size(); ++i) {
        jstring element = env->NewStringUTF(lines[i].c_str());
        env->SetObjectArrayElement(result, static_cast<jsize>(i), element);
        env->DeleteLocalRef(element);
    }
    env->DeleteLocalRef(stringClass);
    return result;
}

} // namespace cvtest::jni
