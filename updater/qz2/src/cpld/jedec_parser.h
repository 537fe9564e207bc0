// The CPLD programming entries of the JEDEC file parser.
#pragma once

#include <jni.h>

// Directory of the CPLD data files (at most 199 characters are kept).
void parserJedecFileSetup(const char* dir);
// Parses the JEDEC file at `path` and programs the CPLD through global_wa, with progress to
// obj.updateProgress(II)V when `env` and `obj` are given. True when programming succeeded.
bool parserJedecFileProgram(JNIEnv* env, jobject obj, const char* path, bool log);
