/* Host stand-in: the kernel's string functions are the C library's. */
#ifndef KSHIM_LINUX_STRING_H
#define KSHIM_LINUX_STRING_H

#include <string.h>

#endif /* KSHIM_LINUX_STRING_H */
