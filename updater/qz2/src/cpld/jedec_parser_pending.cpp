// Stand-in until the JEDEC parser and CPLD programmer are built: the directory is kept, and
// programming answers false.
#include <stdio.h>

#include "cpld/jedec_parser.h"

namespace {
char binsPath[200] = {};
} // namespace

void parserJedecFileSetup(const char* dir) {
    snprintf(binsPath, sizeof(binsPath), "%s", dir);
}

bool parserJedecFileProgram(JNIEnv*, jobject, const char*, bool) {
    return false;
}
