// Natives of the logging-monitor app (libwlanlogctl), bound by their exported names.
#include <jni.h>

#include "param_natives.h"

extern "C" {

// The "_1" in the exported symbol is JNI's escape for an underscore, so this binds to
// StartApp.logging_Opted. Arguments pass through in order.
JNIEXPORT void JNICALL Java_com_example_users_loggingmonitor_StartApp_logging_1Opted(
        JNIEnv* env, jobject, jstring b1, jint b2, jboolean b3, jboolean b4, jboolean b5,
        jboolean b6, jboolean b7, jboolean b8, jboolean b9, jboolean b10, jboolean b11,
        jboolean b12, jboolean b13, jboolean b14, jint b15) {
    wlan::setLoggingParameters(env, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14,
                               b15);
}

// Same body as the settings app's roaming_Parameters native. Only the bound Java class and method
// name differ.
JNIEXPORT void JNICALL Java_com_example_users_loggingmonitor_StartApp_roaming_1Params_1update(
        JNIEnv* env, jobject, jint a1, jstring a2, jint a3, jint a4, jint a5, jint a6, jint a7,
        jint a8, jboolean a9, jboolean a10) {
    wlan::setRoamingParameters(env, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10);
}

} // extern "C"
