// Time values of the Android platform interfaces.
#pragma once

#include <stdint.h>

typedef int64_t nsecs_t; // nanoseconds
