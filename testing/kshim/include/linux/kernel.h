/* Host stand-in for the kernel helpers the CCX module uses. */
#ifndef KSHIM_LINUX_KERNEL_H
#define KSHIM_LINUX_KERNEL_H

#include <linux/types.h>
#include <stdarg.h>
#include <stdio.h>

#define container_of(ptr, type, member) \
	((type *)((char *)(ptr)-offsetof(type, member)))

/* The kernel log is standard error; levels as Linux 3.0 writes them. */
#define KERN_INFO "<6>"

static inline __attribute__((format(printf, 1, 2))) int printk(const char *fmt,
							       ...)
{
	va_list args;
	int n;

	va_start(args, fmt);
	n = vfprintf(stderr, fmt, args);
	va_end(args);
	return n;
}

#endif /* KSHIM_LINUX_KERNEL_H */
