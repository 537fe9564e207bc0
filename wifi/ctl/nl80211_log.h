// The Wi-Fi libraries' two log filters: everything written goes out at ERROR priority under
// LOG_TAG. NL80211_PRINT writes level 1 only (level 0 is a dropped trace); JNI_LOG writes level 3
// and above.
#pragma once

#include <android/log.h>

#define NL80211_PRINT(level, ...)                                                       \
    do {                                                                                \
        if ((level) == 1) __android_log_print(ANDROID_LOG_ERROR, LOG_TAG, __VA_ARGS__); \
    } while (0)

#define JNI_LOG(level, ...)                                                             \
    do {                                                                                \
        if ((level) >= 3) __android_log_print(ANDROID_LOG_ERROR, LOG_TAG, __VA_ARGS__); \
    } while (0)
