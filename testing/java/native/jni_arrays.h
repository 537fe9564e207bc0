// Conversions between Java arrays and strings and C++ values, for the fake hardware natives.
#pragma once

#include <jni.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace cvtest::jni {

// "" for a null string.
std::string text(JNIEnv* env, jstring string);
std::vector<uint8_t> bytes(JNIEnv* env, jbyteArray array);
jbyteArray byteArray(JNIEnv* env, const std::vector<uint8_t>& bytes);
jobjectArray stringArray(JNIEnv* env, const std::vector<std::string>& lines);

} // namespace cvtest::jni
