// Helpers shared by the library's own sources; not exported.
#pragma once

#include <stddef.h>

#include "cv/device_root.h"

namespace devicelib {

// Copies at most `len` characters of `src` and a zero byte; a negative `len` copies nothing.
void copyBounded(char* dst, const char* src, int len);

// Base-10 parse of a whole text into a 32-bit int, leading blanks and a sign allowed.
// Fails on overflow or on characters after the digits; `anyDigits` tells whether any digit
// was parsed (no digits succeeds with 0).
bool parseInt(const char* text, int* value, bool* anyDigits);

// Writes `len` bytes to a device path in one write: 0, -1 when the node does not open, -2
// when the write fails or is short.
int writeNode(const char* path, const char* data, size_t len);

// What the exported write_int does. The library's own code calls this one, so a write_int of
// another library loaded first never takes its calls.
int writeInt(const char* path, int value);

// Reads at most `len` bytes of a device path in one read: the number of bytes read, or -1.
int readNode(const char* path, char* data, size_t len);

} // namespace devicelib
