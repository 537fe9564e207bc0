// Registration of the natives on the three Java services, called by JNI_OnLoad.
#pragma once

#include <jni.h>

#include "cv/export.h"
#include "definitions.h"

namespace android {

// Each answers what jniRegisterNativeMethods answered.
CV_EXPORT int register_android_server_LedManagerService(JNIEnv* env);
// Also reads the Java definition constants into the translation tables, first.
CV_EXPORT int register_android_server_DeviceManager(JNIEnv* env);
CV_EXPORT int register_android_server_KeyRemapManagerService(JNIEnv* env);

// The raw LED id of a Java LED constant: 0 to 3, or 4 for a constant without an LED.
CV_EXPORT int getAvailableLED(JNIEnv* env, int constant);

} // namespace android
