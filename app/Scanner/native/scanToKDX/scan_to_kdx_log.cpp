/*
 * Formats one message and writes it to the Android log under kLogTag, for the KDX_LOG macros.
 */
#include "scan_to_kdx_log.h"

#include <stdarg.h>

namespace scantokdx {

void kdxLog(int priority, const char* format, ...) {
    va_list args;
    va_start(args, format);
    __android_log_vprint(priority, kLogTag, format, args);
    va_end(args);
}

} // namespace scantokdx
