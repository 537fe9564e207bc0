// Copies a kernel log node into a file named for the local time of the start, pass after pass.
#pragma once

#include <stdint.h>
#include <time.h>

#include <string>

#include "collectors.h"

namespace wlanlog {

// Levels below 3 are dropped; the others go to the Android log under "WL_LOGGER", at error
// priority for 3 and with the level as the priority above it.
void logger_print(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The output file's device path for a start at local time `start`.
std::string outputName(const CollectorVariant& collector, const tm& start);

// Runs the collector: start, then passes until one fails for good (status 1), or, when
// `passLimit` is not 0, until that many passes are done (status 0).
int runCollector(const CollectorVariant& collector, uint64_t passLimit);

} // namespace wlanlog
