// Logging of the bridge: located messages under "CV-scanToKDX" and entry traces. Fatal
// checks end the process with __android_log_assert.
#pragma once

#include <android/log.h>

namespace scantokdx {

constexpr const char* kLogTag = "CV-scanToKDX";

// Writes one message through the Android log under kLogTag.
void kdxLog(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace scantokdx

// "%s:%d %s - " (source file, line, function) followed by the text.
#define KDX_LOG(priority, format, ...) \
    ::scantokdx::kdxLog(priority, "%s:%d %s - " format, __FILE__, __LINE__, __func__, ##__VA_ARGS__)
#define KDX_LOGD(format, ...) KDX_LOG(ANDROID_LOG_DEBUG, format, ##__VA_ARGS__)
#define KDX_LOGI(format, ...) KDX_LOG(ANDROID_LOG_INFO, format, ##__VA_ARGS__)
#define KDX_LOGW(format, ...) KDX_LOG(ANDROID_LOG_WARN, format, ##__VA_ARGS__)
#define KDX_LOGE(format, ...) KDX_LOG(ANDROID_LOG_ERROR, format, ##__VA_ARGS__)

// Entry trace of an engine stub operation: its signature and line, at verbose priority.
#define KDX_TRACE(tag) \
    __android_log_print(ANDROID_LOG_VERBOSE, tag, " %s %d\n", __PRETTY_FUNCTION__, __LINE__)
