/*
 * Forwards a printf-style located message to the Android log under LOG_TAG.
 */
#include "updater_log.h"

#include <stdarg.h>

void PrintLocatedMessage(int priority, const char* format, ...) {
    va_list args;
    va_start(args, format);
    __android_log_vprint(priority, LOG_TAG, format, args);
    va_end(args);
}
