// Located messages of the natives and the library entry: "%s:%d %s - " (source file, line,
// function label) and the text, under the library's tag.
#pragma once

#include <android/log.h>

// `format` begins "%s:%d %s - "; its first arguments are the file, the line and the label.
void PrintLocatedMessage(int priority, const char* format, ...)
        __attribute__((format(printf, 2, 3)));

// A source that logs located messages names itself in `kLogSource`: its file name without the
// extension.
#define FZ_LOCATED(priority, label, text) \
    PrintLocatedMessage(priority, "%s:%d %s - " text, kLogSource, __LINE__, label)
