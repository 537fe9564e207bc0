// Record layouts have exact sizes and offsets on the unit's 32-bit ARM target; a 64-bit host
// build has its own. CV_LAYOUT(ilp32, lp64) names both, so one assertion checks each build:
//   static_assert(sizeof(hw_module_t) == CV_LAYOUT(128, 248), "hw_module_t");
#pragma once

#include <stdint.h>

#if UINTPTR_MAX == 0xFFFFFFFFu
#define CV_LAYOUT(ilp32, lp64) (ilp32)
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
#define CV_LAYOUT(ilp32, lp64) (lp64)
#else
#error "neither a 32-bit nor a 64-bit build"
#endif
