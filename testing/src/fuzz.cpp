/*
 * Builds once, on first use, the device root for fuzz targets, with every log message let through
 * to a logger that discards it.
 */
#include "cvtest/fuzz.h"

#include <android/log.h>

namespace cvtest {

namespace {

void dropLine(const __android_logger_data*, const char*) {}

} // namespace

const DeviceRoot& fuzzRoot() {
    static const DeviceRoot root = [] {
        __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
        __android_log_set_logger(&dropLine);
        return DeviceRoot();
    }();
    return root;
}

} // namespace cvtest
