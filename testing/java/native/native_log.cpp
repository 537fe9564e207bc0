// Java-side capture of the Android log (com.corvane.testing.NativeLog), for JNI tests.
#include <android/log.h>
#include <jni.h>

#include <mutex>
#include <string>

namespace {

std::mutex gMutex;
// Each record is three NUL-terminated fields. For example, priority 4, tag "T" and text "hi"
// append "4\0T\0hi\0".
std::string gCaptured; // guarded by gMutex: "priority\0tag\0text\0" records

// Runs on whichever thread logs, so it appends under gMutex. A null tag is written as an empty
// field, keeping three fields per record.
void logger(const __android_logger_data* data, const char* message) {
    std::lock_guard<std::mutex> lock(gMutex);
    gCaptured += std::to_string(data->priority);
    gCaptured += '\0';
    gCaptured += data->tag ? data->tag : "";
    gCaptured += '\0';
    gCaptured += message;
    gCaptured += '\0';
}

// A Java string as modified UTF-8 bytes; empty for null.
std::string utf(JNIEnv* env, jstring s) {
    if (!s) {
        return {};
    }
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string copy = chars ? chars : "";
    if (chars) {
        env->ReleaseStringUTFChars(s, chars);
    }
    return copy;
}

} // namespace

// Earlier captures are dropped first, in a scope of their own, so the lock is not held while the
// logger is installed. Verbose is set as the minimum so that every priority reaches the logger.
extern "C" JNIEXPORT void JNICALL Java_com_corvane_testing_NativeLog_start(JNIEnv*, jclass) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gCaptured.clear();
    }
    __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
    __android_log_set_logger(logger);
}

extern "C" JNIEXPORT void JNICALL Java_com_corvane_testing_NativeLog_write(JNIEnv* env, jclass,
                                                                           jint priority,
                                                                           jstring tag,
                                                                           jstring text) {
    const std::string tagText = utf(env, tag);
    // A null Java tag reaches __android_log_write as null, not as "". tagText is a named local so
    // its c_str stays valid through the call, while the text temporary lives until the end of the
    // statement.
    __android_log_write(priority, tag ? tagText.c_str() : nullptr, utf(env, text).c_str());
}

// Copies the whole buffer, NULs included, without clearing it, so repeated calls return the same
// records plus any newer ones. If NewByteArray fails, null is returned and nothing is copied.
extern "C" JNIEXPORT jbyteArray JNICALL Java_com_corvane_testing_NativeLog_captured(JNIEnv* env,
                                                                                    jclass) {
    std::lock_guard<std::mutex> lock(gMutex);
    const jsize size = static_cast<jsize>(gCaptured.size());
    jbyteArray bytes = env->NewByteArray(size);
    if (bytes) {
        env->SetByteArrayRegion(bytes, 0, size, reinterpret_cast<const jbyte*>(gCaptured.data()));
    }
    return bytes;
}
