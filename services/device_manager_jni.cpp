// Natives of com.corvane.server.DeviceManager: device information and controls, raw codes of
// the device library translated to the Java definition constants.
#include <jni.h>
#include <nativehelper/ScopedLocalRef.h>
#include <signal.h>

#include <iterator>

#include "definitions.h"
#include "device.h"
#include "jni_support.h"
#include "modem.h"
#include "registration.h"

namespace android {

namespace {

using services::Definition;
using services::toJavaConstant;

// Same class as the Battery row of kDefinitionClasses. getBatteryInfo instantiates it as the outer
// object that the BatteryInfos constructor takes first.
constexpr char kBatteryClass[] = "com/corvane/definitions/Battery";
constexpr char kBatteryInfosClass[] = "com/corvane/definitions/Battery$BatteryInfos";
// Parameters: outer Battery, capacity, two ints passed as 0, manufacturer, serial number, week,
// year.
constexpr char kBatteryInfosInit[] =
        "(Lcom/corvane/definitions/Battery;IIILjava/lang/String;Ljava/lang/String;II)V";
// The text buffers are one byte longer and zero-filled, so a getter that writes at most this many
// bytes leaves the text terminated.
constexpr int kBatteryTextLen = 20;
constexpr int kFactoryTextLen = 32;
constexpr int kImagePathSize = 128;
// The raw get_secure_boot_type value read as "disabled". It is compared directly because the
// SecureBoot row has no raw codes to translate.
constexpr int kSecureBootDisabled = 48;

// Java constant of a factory-data getter's raw code.
template <Definition id, int (*getter)()>
jint javaConstant(JNIEnv*, jobject) {
    // Instantiated once per getter in kMethods. A raw code without a row answers the class's
    // UNKNOWN value, or -1 for DeviceID.
    return toJavaConstant(id, getter());
}

// A raw value passed through as it is.
template <int (*getter)()>
jint rawValue(JNIEnv*, jobject) {
    // Used for values that have no definition class: Bluetooth type, country id, and factory
    // revision and version.
    return getter();
}

// Factory-data text of at most kFactoryTextLen characters; empty when unreadable.
template <int (*getter)(char*, int)>
jstring factoryText(JNIEnv* env, jobject) {
    // The getter's result is not checked; the text starts empty and is read with at most
    // kFactoryTextLen bytes.
    char text[kFactoryTextLen + 1] = "";
    getter(text, kFactoryTextLen);
    return services::newDeviceString(env, text);
}

// Board functions are called through the device library's pointer objects, loaded at each
// call, so the board chosen when the library was loaded serves.

int wakeupSource(jint constant) {
    // Translates through the Wakeup table filled at registration. A constant matching no row
    // becomes -1 and is passed to the library as is.
    return services::toRawCode(Definition::Wakeup, constant);
}

void activateWakeup(JNIEnv*, jobject, jint source) {
    activate_wakeup(wakeupSource(source));
}

void clearWakeup(JNIEnv*, jobject, jint source) {
    clear_wakeup(wakeupSource(source));
}

// True only when the library answers exactly 1; any other value, including errors, reads as false.
jboolean isWakeupSupported(JNIEnv*, jobject, jint source) {
    return is_wakeup_supported(wakeupSource(source)) == 1;
}

jboolean isWakeupActive(JNIEnv*, jobject, jint source) {
    return is_wakeup_active(wakeupSource(source)) == 1;
}

// A raw reason of 0 or above 12 answers the UNKNOWN constant's value.
jint getWakeupReason(JNIEnv*, jobject) {
    return toJavaConstant(Definition::Wakeup, get_wakeup_reason());
}

// The setters need the library to answer exactly 1, while the getters below take any nonzero value
// as locked.
jboolean setKeyboardLock(JNIEnv*, jobject, jboolean lock) {
    return lock_keyboard(lock ? 1 : 0) == 1;
}

jboolean getKeyboardLock(JNIEnv*, jobject) {
    return is_keyboard_locked() != 0;
}

jboolean setTouchLock(JNIEnv*, jobject, jboolean lock) {
    return lock_touch(lock ? 1 : 0) == 1;
}

jboolean getTouchLock(JNIEnv*, jobject) {
    return is_touch_locked() != 0;
}

// A Battery.BatteryInfos record, built on a new outer Battery object; null when a class or
// constructor is missing.
jobject getBatteryInfo(JNIEnv* env, jobject) {
    ScopedLocalRef<jclass> battery(env, services::findClass(env, kBatteryClass));
    ScopedLocalRef<jclass> infos(env, services::findClass(env, kBatteryInfosClass));
    // findClass has already cleared the exception of a missing class, so Java sees null rather
    // than an error.
    if (battery == nullptr || infos == nullptr) return nullptr;
    const jmethodID batteryInit = services::findConstructor(env, battery.get(), "()V");
    const jmethodID infosInit = services::findConstructor(env, infos.get(), kBatteryInfosInit);
    if (batteryInit == nullptr || infosInit == nullptr) return nullptr;
    // The no-argument Battery constructor builds the outer instance that BatteryInfos's
    // constructor requires.
    ScopedLocalRef<jobject> outer(env, env->NewObject(battery.get(), batteryInit));
    if (services::clearedException(env)) return nullptr;

    const jint capacity = get_battery_capacity();
    char text[kBatteryTextLen + 1] = "";
    get_battery_manufacturer(text, kBatteryTextLen);
    ScopedLocalRef<jstring> manufacturer(env, services::newDeviceString(env, text));
    // Reset so a serial-number getter that writes nothing yields an empty string rather than the
    // manufacturer again.
    text[0] = '\0';
    get_battery_serial_number(text, kBatteryTextLen);
    ScopedLocalRef<jstring> serial(env, services::newDeviceString(env, text));
    const jint week = get_battery_week();
    const jint year = get_battery_year();

    // Returned as a plain local reference, since Java receives it. Null strings from
    // newDeviceString are passed on as null fields.
    jobject record = env->NewObject(infos.get(), infosInit, outer.get(), capacity, 0, 0,
                                    manufacturer.get(), serial.get(), week, year);
    return services::clearedException(env) ? nullptr : record;
}

// Only the low 16 bits reach the library; for example, 0x12345 is passed as 0x2345.
void setKeyboardType(JNIEnv*, jobject, jint type) {
    set_keyboard_type(type & 0xFFFF);
}

// Its own rule, not the library's is_secure_boot: only raw 48 is "not secure".
jboolean isSecureBoot(JNIEnv*, jobject) {
    return get_secure_boot_type() != kSecureBootDisabled;
}

jboolean isFactoryDataError(JNIEnv*, jobject) {
    return is_factory_data_error() == 1;
}

// The getter receives 127 of the 128 zero-filled bytes, so the last byte keeps the path
// terminated.
jstring getDeviceImagePath(JNIEnv* env, jobject) {
    char path[kImagePathSize] = "";
    get_device_image_path(path, kImagePathSize - 1);
    return services::newDeviceString(env, path);
}

jboolean isModemOn(JNIEnv*, jobject) {
    return services::isModemOn();
}

void shutdownModem(JNIEnv*, jobject) {
    // kill sends the signal. Nothing is sent when no radio daemon is found.
    services::shutdownModem(kill);
}

// Builds one JNINativeMethod entry. The template-ids with commas are wrapped in parentheses so the
// macro takes each as one argument.
#define NATIVE(name, signature, function) \
    { name, signature, reinterpret_cast<void*>(function) }

// Each name and JNI signature must match a native method declared on
// com.corvane.server.DeviceManager, or registration fails.
const JNINativeMethod kMethods[] = {
        NATIVE("native_activate_wakeup", "(I)V", activateWakeup),
        NATIVE("native_clear_wakeup", "(I)V", clearWakeup),
        NATIVE("native_is_wakeup_supported", "(I)Z", isWakeupSupported),
        NATIVE("native_is_wakeup_active", "(I)Z", isWakeupActive),
        NATIVE("native_get_wakeup_reason", "()I", getWakeupReason),
        NATIVE("native_get_battery_info", "()Lcom/corvane/definitions/Battery$BatteryInfos;",
               getBatteryInfo),
        NATIVE("native_get_battery_type", "()I",
               (javaConstant<Definition::Battery, get_battery_type>)),
        NATIVE("native_get_boot_type", "()I", (javaConstant<Definition::Boot, get_boot_type>)),
        NATIVE("native_get_GPS_type", "()I", (javaConstant<Definition::GPS, get_gps_type>)),
        NATIVE("native_get_GSM_type", "()I", (javaConstant<Definition::GSM, get_gsm_type>)),
        NATIVE("native_get_reader_type", "()I",
               (javaConstant<Definition::Reader, get_reader_type>)),
        NATIVE("native_get_WIFI_type", "()I", (javaConstant<Definition::WIFI, get_wifi_type>)),
        NATIVE("native_get_bluetooth_type", "()I", rawValue<get_bluetooth_type>),
        NATIVE("native_get_country_id", "()I", rawValue<get_country_id>),
        NATIVE("native_get_keyboard_type", "()I",
               (javaConstant<Definition::Keyboard, get_keyboard_type>)),
        NATIVE("native_set_keyboard_type", "(I)V", setKeyboardType),
        NATIVE("native_is_secure_boot", "()Z", isSecureBoot),
        NATIVE("native_get_hardware_revision", "()I",
               (javaConstant<Definition::HardwareRevision, get_hardware_rev>)),
        NATIVE("native_get_factory_revision", "()I", rawValue<get_factory_revision>),
        NATIVE("native_get_factory_version", "()I", rawValue<get_factory_version>),
        NATIVE("native_set_keyboard_lock", "(Z)Z", setKeyboardLock),
        NATIVE("native_get_keyboard_lock", "()Z", getKeyboardLock),
        NATIVE("native_set_touch_lock", "(Z)Z", setTouchLock),
        NATIVE("native_get_touch_lock", "()Z", getTouchLock),
        NATIVE("native_get_device_model_id", "()I",
               (javaConstant<Definition::DeviceID, get_device_model_ID>)),
        NATIVE("native_get_serial_number", "()Ljava/lang/String;", factoryText<get_serial_number>),
        NATIVE("native_get_product_number", "()Ljava/lang/String;",
               factoryText<get_product_number>),
        NATIVE("native_get_device_image_path", "()Ljava/lang/String;", getDeviceImagePath),
        NATIVE("native_is_factory_data_error", "()Z", isFactoryDataError),
        NATIVE("native_is_modem_on", "()Z", isModemOn),
        NATIVE("native_shutdown_modem", "()V", shutdownModem),
};
#undef NATIVE
// Adding or removing a native requires updating this count.
static_assert(std::size(kMethods) == 31, "the DeviceManager natives");

// Reads every constant of the definition classes into its table element; a missing class or
// constant keeps what the table holds.
void readDefinitionConstants(JNIEnv* env) {
    for (const services::DefinitionClass& definition : services::kDefinitionClasses) {
        ScopedLocalRef<jclass> c(env, services::findClass(env, definition.className));
        // For a missing class, the table keeps its zeros, and its lookups then behave as described
        // at toRawCode.
        if (c == nullptr) continue;
        // readStaticInt leaves an element untouched when its field is missing, so the other
        // constants are still read.
        for (size_t i = 0; i < definition.count; ++i)
            services::readStaticInt(env, c.get(), definition.constants[i], &definition.table[i]);
    }
}

} // namespace

// Tables are filled before the natives are registered, so no native can run against an unread
// table. Returns the result of registerNatives (-1 for a missing DeviceManager class).
int register_android_server_DeviceManager(JNIEnv* env) {
    readDefinitionConstants(env);
    return services::registerNatives(env, "com/corvane/server/DeviceManager", kMethods,
                                     std::size(kMethods));
}

} // namespace android
