// Java look-ups for the natives: every failed look-up answers "not found" with the Java
// exception it raised cleared, so one missing class or field never stops the others.
#pragma once

#include <jni.h>

namespace services {

// True, with the exception cleared, when the last JNI call raised one.
bool clearedException(JNIEnv* env);

// A local reference to the class, or nullptr.
jclass findClass(JNIEnv* env, const char* name);

// The value of the static int field `name` of `c`; false when the field is missing.
bool readStaticInt(JNIEnv* env, jclass c, const char* name, int* value);

// The constructor of `c` with `signature`, or nullptr.
jmethodID findConstructor(JNIEnv* env, jclass c, const char* signature);

// Registers `methods` on the class `className`; -1 when the class is missing, else what
// jniRegisterNativeMethods answers.
int registerNatives(JNIEnv* env, const char* className, const JNINativeMethod* methods, int count);

// A new Java string of a text read from the device (bytes that are not modified UTF-8 become
// '?'); nullptr when the string cannot be made.
jstring newDeviceString(JNIEnv* env, const char* text);

} // namespace services
