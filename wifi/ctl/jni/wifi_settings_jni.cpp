// Natives of the Wi-Fi settings app (libwlanctl), bound by their exported names.
#include <jni.h>
#include <string.h>

#include "cv/java_text.h"
#include "nl80211_client.h"
#include "nl80211_log.h"
#include "param_natives.h"

namespace {

// The channels the app shows, each with its text; any other number is rejected.
struct ChannelText {
    // Channel number matched exactly against what the driver reports.
    int channel;
    const char* text;
};
// The texts are string literals, so the pointers channelText returns stay valid after the call.
constexpr ChannelText kChannelTexts[] = {
        {1, "1"},     {2, "2"},     {3, "3"},     {4, "4"},     {5, "5"},     {6, "6"},
        {7, "7"},     {8, "8"},     {9, "9"},     {10, "10"},   {11, "11"},   {12, "12"},
        {13, "13"},   {14, "14"},   {36, "36"},   {40, "40"},   {42, "42"},   {44, "44"},
        {46, "46"},   {48, "48"},   {52, "52"},   {56, "56"},   {60, "60"},   {64, "64"},
        {100, "100"}, {104, "104"}, {108, "108"}, {112, "112"}, {116, "116"}, {120, "120"},
        {124, "124"}, {128, "128"}, {132, "132"}, {136, "136"}, {140, "140"}, {149, "149"},
        {153, "153"}, {157, "157"}, {161, "161"}, {165, "165"}};
static_assert(sizeof(kChannelTexts) / sizeof(kChannelTexts[0]) == 40, "40 channel texts");

// Linear search over the table. Example: 36 gives "36", while 37 gives nullptr and is dropped by
// getChannels.
const char* channelText(int channel) {
    for (const ChannelText& entry : kChannelTexts) {
        if (entry.channel == channel) return entry.text;
    }
    return nullptr;
}

// A String[] of `texts`, or null when the VM cannot make it.
jobjectArray stringArray(JNIEnv* env, const char* const* texts, jsize count) {
    // If FindClass fails, null is returned. The class's local reference is deleted once the array
    // exists.
    jclass stringClass = env->FindClass("java/lang/String");
    if (stringClass == nullptr) return nullptr;
    jobjectArray array = env->NewObjectArray(count, stringClass, nullptr);
    env->DeleteLocalRef(stringClass);
    // The loop does not run when NewObjectArray failed, so a null array is returned.
    for (jsize i = 0; array != nullptr && i < count; ++i) {
        jstring element = env->NewStringUTF(texts[i]);
        if (element == nullptr) return nullptr;
        env->SetObjectArrayElement(array, i, element);
        // Each element's local reference is freed right away, which keeps local references bounded
        // for lists of up to NL80211_MAX_CHANNELS.
        env->DeleteLocalRef(element);
    }
    return array;
}

} // namespace

extern "C" {

JNIEXPORT jobjectArray JNICALL
Java_com_example_users_wi_1fisettings_MainActivity_getVersion_1info(JNIEnv* env, jobject) {
    // Zeroed, so a text the reply leaves unfilled reads as empty. The driver text sits at offset 0
    // and the firmware text at NL80211_VERSION_TEXT_SIZE.
    char buffer[NL80211_VERSION_BUFFER_SIZE] = {};
    const int ret = nl80211_get_version(buffer);
    if (ret != 0) {
        JNI_LOG(3, "Failed to read strings from the library ret=%d", ret);
        return nullptr;
    }
    JNI_LOG(0, "Successfully read the string from library");
    // Each half is read for at most NL80211_VERSION_TEXT_SIZE bytes. The result is converted
    // before being handed to NewStringUTF.
    const std::string driver = cv::toModifiedUtf8(buffer, NL80211_VERSION_TEXT_SIZE);
    const std::string firmware =
            cv::toModifiedUtf8(buffer + NL80211_VERSION_TEXT_SIZE, NL80211_VERSION_TEXT_SIZE);
    JNI_LOG(0, "The driver is %s", driver.c_str());
    JNI_LOG(0, "The firmware is %s", firmware.c_str());
    const char* const texts[] = {driver.c_str(), firmware.c_str()};
    return stringArray(env, texts, 2);
}

JNIEXPORT jintArray JNICALL
Java_com_example_users_wi_1fisettings_Connection_1Status_getRssi_1Channel(JNIEnv* env, jobject) {
    // Created before the driver is queried, and NewIntArray zero-fills it. A failed query
    // therefore returns {0, 0} rather than null.
    jintArray result = env->NewIntArray(2);
    if (result == nullptr) return nullptr;
    rssi_channel_t info{};
    if (nl80211_getmac(&info) != 0) {
        JNI_LOG(3, "Failed to read the channel value from the driver through library\n");
        return result;
    }
    JNI_LOG(0, "Successfully read the rssi value from the driver through library\n");
    JNI_LOG(0, "RSSI in jni =%d\n", info.rssi);
    JNI_LOG(0, "CHANNEL in jni =%d\n", info.channel);
    // Element 0 is the RSSI and element 1 is the channel.
    const jint values[2] = {info.rssi, info.channel};
    env->SetIntArrayRegion(result, 0, 2, values);
    return result;
}

JNIEXPORT jobjectArray JNICALL
Java_com_example_users_wi_1fisettings_Roaming_getChannels(JNIEnv* env, jobject) {
    // Zeroed, since the request fills it without clearing it first.
    channel_list_t list{};
    if (nl80211_get_channels(&list) != 0) {
        JNI_LOG(3, "The channel list is not called\n");
        return nullptr;
    }
    // Only the first `accepted` slots are written and read.
    const char* texts[NL80211_MAX_CHANNELS];
    jsize accepted = 0;
    // Bounded by both count and the array size, so a count above 100 cannot overrun. Example:
    // channels {1, 37, 36} produce ["1", "36"], and an empty list produces String[0].
    for (int i = 0; i < list.count && i < NL80211_MAX_CHANNELS; ++i) {
        JNI_LOG(1, "The channel list array in application is %d %d\n", i, list.channels[i]);
        const char* text = channelText(list.channels[i]);
        if (text == nullptr) {
            JNI_LOG(3, "Invalid channel");
            continue;
        }
        texts[accepted++] = text;
    }
    JNI_LOG(1, "channel length = %d ", accepted);
    return stringArray(env, texts, accepted);
}

JNIEXPORT void JNICALL Java_com_example_users_wi_1fisettings_Roaming_roaming_1Parameters(
        JNIEnv* env, jobject, jint a1, jstring a2, jint a3, jint a4, jint a5, jint a6, jint a7,
        jint a8, jboolean a9, jboolean a10) {
    wlan::setRoamingParameters(env, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10);
}

JNIEXPORT void JNICALL Java_com_example_users_wi_1fisettings_Logging_logging_1Opted(
        JNIEnv* env, jobject, jstring b1, jint b2, jboolean b3, jboolean b4, jboolean b5,
        jboolean b6, jboolean b7, jboolean b8, jboolean b9, jboolean b10, jboolean b11,
        jboolean b12, jboolean b13, jboolean b14, jint b15) {
    wlan::setLoggingParameters(env, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14,
                               b15);
}

} // extern "C"
