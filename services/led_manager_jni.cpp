// Natives of com.corvane.server.LedManagerService: Java LED constants to the board's LEDs.
#include <jni.h>
#include <nativehelper/ScopedLocalRef.h>

#include <iterator>
#include <mutex>

#include "definitions.h"
#include "device.h"
#include "jni_support.h"
#include "registration.h"

namespace android {

namespace {

using services::Definition;

// Values of the Java LED constants, each read once per process on the first LED call that
// finds it; laid out like mLEDType, whose UNKNOWN element is never read here.
struct LedConstants {
    std::mutex mutex;
    int values[std::size(mLEDType)] = {}; // guarded by mutex
    bool known[std::size(mLEDType)] = {}; // guarded by mutex
};

LedConstants& ledConstants() {
    static LedConstants constants;
    return constants;
}

jint blinkLed(JNIEnv* env, jobject, jint led, jint count, jint onMs, jint offMs, jint colour) {
    return blink_led(getAvailableLED(env, led), count, onMs, offMs, colour) == 0 ? 1 : 0;
}

jint setLed(JNIEnv* env, jobject, jint led, jint colour) {
    return set_led(getAvailableLED(env, led), colour) == 0 ? 1 : 0;
}

const JNINativeMethod kMethods[] = {
        {"native_blink_led", "(IIIII)I", reinterpret_cast<void*>(blinkLed)},
        {"native_set_led", "(II)I", reinterpret_cast<void*>(setLed)},
};

} // namespace

int getAvailableLED(JNIEnv* env, int constant) {
    const services::DefinitionClass& led = services::definitionClass(Definition::LED);
    LedConstants& cache = ledConstants();
    std::lock_guard<std::mutex> lock(cache.mutex);
    bool complete = true;
    for (size_t i = 1; i < led.count; ++i)
        complete = complete && cache.known[i];
    if (!complete) {
        ScopedLocalRef<jclass> c(env, services::findClass(env, led.className));
        for (size_t i = 1; c != nullptr && i < led.count; ++i) {
            if (!cache.known[i]) {
                cache.known[i] =
                        services::readStaticInt(env, c.get(), led.constants[i], &cache.values[i]);
            }
        }
    }
    return services::toRawCode(Definition::LED, constant, cache.values, cache.known);
}

int register_android_server_LedManagerService(JNIEnv* env) {
    return services::registerNatives(env, "com/corvane/server/LedManagerService", kMethods,
                                     std::size(kMethods));
}

} // namespace android
