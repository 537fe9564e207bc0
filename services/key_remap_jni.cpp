// Natives of com.corvane.server.KeyRemapManagerService: trigger keys by Linux key code.
#include <jni.h>

#include <iterator>

#include "device.h"
#include "jni_support.h"
#include "registration.h"

namespace android {

namespace {

// The modifier and multitap natives do nothing: the getters always answer 0, and the setters
// ignore their argument.
jint getModifiersState(JNIEnv*, jobject) {
    return 0;
}

void setModifiersState(JNIEnv*, jobject, jint) {}

jint getMultitapTimeout(JNIEnv*, jobject) {
    return 0;
}

void setMultitapTimeout(JNIEnv*, jobject, jint) {}

// The Linux key code goes to the library unchanged. True only when it answers exactly 1.
jboolean isTriggerAvailable(JNIEnv*, jobject, jint key) {
    return is_trigger_available(key) == 1;
}

// Returns true only when set_trigger_state answers exactly 1.
jboolean setTriggerState(JNIEnv*, jobject, jint key, jboolean enable) {
    return set_trigger_state(key, enable ? 1 : 0) == 1;
}

jboolean getTriggerState(JNIEnv*, jobject, jint key) {
    return get_trigger_state(key) == 1;
}

// Names and signatures must match the native methods of com.corvane.server.KeyRemapManagerService.
const JNINativeMethod kMethods[] = {
        {"native_getModifiersState", "()I", reinterpret_cast<void*>(getModifiersState)},
        {"native_setModifiersState", "(I)V", reinterpret_cast<void*>(setModifiersState)},
        {"native_getMultitapTimeout", "()I", reinterpret_cast<void*>(getMultitapTimeout)},
        {"native_setMultitapTimeout", "(I)V", reinterpret_cast<void*>(setMultitapTimeout)},
        {"native_isTriggerAvailable", "(I)Z", reinterpret_cast<void*>(isTriggerAvailable)},
        {"native_setTriggerState", "(IZ)Z", reinterpret_cast<void*>(setTriggerState)},
        {"native_getTriggerState", "(I)Z", reinterpret_cast<void*>(getTriggerState)},
};

} // namespace

// Unlike the DeviceManager registration, this reads no definition constants, since these natives
// translate nothing.
int register_android_server_KeyRemapManagerService(JNIEnv* env) {
    return services::registerNatives(env, "com/corvane/server/KeyRemapManagerService", kMethods,
                                     std::size(kMethods));
}

} // namespace android
