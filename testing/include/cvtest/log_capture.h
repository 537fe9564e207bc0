// Captures the Android log of the test process (liblog's logger hook), all priorities.
#pragma once

#include <android/log.h>

#include <mutex>
#include <string>
#include <vector>

namespace cvtest {

struct LogLine {
    int priority;
    std::string tag;
    std::string text;
    bool operator==(const LogLine& o) const {
        return priority == o.priority && tag == o.tag && text == o.text;
    }
};

class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    bool contains(int priority, const std::string& tag, const std::string& text) const;
    int count(const std::string& text) const;
    void clear();

  private:
    static void logger(const __android_logger_data* data, const char* message);

    mutable std::mutex mMutex;
    std::vector<LogLine> mLines; // guarded by mMutex
};

// For gtest messages.
std::ostream& operator<<(std::ostream& os, const LogLine& line);

} // namespace cvtest
