/*
 * Gathers every Android log message, with its priority, tag and text, into the capture built last,
 * so that tests can list, search, count or clear the messages. When no capture is active, messages
 * go to the standard-error logger. The logger is a static function installed for the whole
 * process. It finds its target through a global pointer, takes the pointer's mutex first and then
 * the capture's own mutex, so a capture cannot disappear while a message is being appended.
 */
#include "cvtest/log_capture.h"

#include <algorithm>
#include <ostream>

namespace cvtest {

namespace {
// The capture that receives the log. Threads of the code under test may still log while a
// capture goes away, so it is swapped and used under this mutex.
std::mutex gActiveMutex;
LogCapture* gActive = nullptr; // guarded by gActiveMutex
} // namespace

LogCapture::LogCapture() {
    {
        std::lock_guard<std::mutex> lock(gActiveMutex);
        gActive = this;
    }
    __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
    __android_log_set_logger(&LogCapture::logger);
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(gActiveMutex);
    // The pointer is cleared only if no later capture has taken over, so destroying an older
    // capture leaves a newer one still receiving.
    if (gActive == this) gActive = nullptr;
}

void LogCapture::logger(const __android_logger_data* data, const char* message) {
    std::lock_guard<std::mutex> active(gActiveMutex);
    if (gActive == nullptr) {
        __android_log_stderr_logger(data, message);
        return;
    }
    std::lock_guard<std::mutex> lock(gActive->mMutex);
    // A null tag is stored as an empty string, so contains() matches such a line with the tag "".
    gActive->mLines.push_back({data->priority, data->tag ? data->tag : "", message});
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLines;
}

bool LogCapture::contains(int priority, const std::string& tag, const std::string& text) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return std::find(mLines.begin(), mLines.end(), LogLine{priority, tag, text}) != mLines.end();
}

int LogCapture::count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<int>(std::count_if(mLines.begin(), mLines.end(),
                                          [&](const LogLine& l) { return l.text == text; }));
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.clear();
}

std::ostream& operator<<(std::ostream& os, const LogLine& line) {
    return os << "{" << line.priority << ", \"" << line.tag << "\", \"" << line.text << "\"}";
}

} // namespace cvtest
