// stdio streams over paths that may be terminals (serial lines, nodes, files named by callers):
// fopen() would make a terminal the controlling terminal of a session leader without one.
#pragma once

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Opens the existing file `path` with open(2) `flags` (O_RDONLY, O_WRONLY or O_RDWR, with
// O_APPEND if wanted) plus O_NOCTTY | O_CLOEXEC, as a stream of the matching mode. Answers the
// stream, or NULL with errno set.
FILE* cv_open_stream(const char* path, int flags);

#ifdef __cplusplus
}
#endif
