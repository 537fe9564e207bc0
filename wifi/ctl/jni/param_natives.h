// The bodies of the natives that set roaming and logging parameters, shared by both libraries.
#pragma once

#include <jni.h>

namespace wlan {

// roaming_Parameters / roaming_Params_update: a1 RSSI level, a2 channel text, a3 stickiness,
// a4 data rate, a5 scan interval, a6 TX retries, a7 RSSI difference, a8 time to defer, a9 CCX,
// a10 TKIP.
void setRoamingParameters(JNIEnv* env, jint a1, jstring a2, jint a3, jint a4, jint a5, jint a6,
                          jint a7, jint a8, jboolean a9, jboolean a10);

// logging_Opted: b2 1 selects logging; b3 supplicant, b4 driver, b5..b10 driver presets, b11
// firmware logging, b12..b14 firmware zones, b15 supplicant zones. b1 is not used.
void setLoggingParameters(JNIEnv* env, jstring b1, jint b2, jboolean b3, jboolean b4, jboolean b5,
                          jboolean b6, jboolean b7, jboolean b8, jboolean b9, jboolean b10,
                          jboolean b11, jboolean b12, jboolean b13, jboolean b14, jint b15);

} // namespace wlan
