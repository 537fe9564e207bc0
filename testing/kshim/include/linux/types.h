/* Host stand-in for the kernel's basic types, as the CCX module uses them. */
#ifndef KSHIM_LINUX_TYPES_H
#define KSHIM_LINUX_TYPES_H

/* System headers reach the C library's linux/types.h under the same name. */
#if defined(__has_include_next) && __has_include_next(<linux/types.h>)
#include_next <linux/types.h>
#endif
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef int16_t s16;
typedef int32_t s32;
typedef unsigned int gfp_t;

#endif /* KSHIM_LINUX_TYPES_H */
