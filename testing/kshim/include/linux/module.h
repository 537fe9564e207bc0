/*
 * Host stand-in for module entry points: module_init/module_exit export the
 * loader's names init_module and cleanup_module, as the kernel's do.
 */
#ifndef KSHIM_LINUX_MODULE_H
#define KSHIM_LINUX_MODULE_H

#define __init
#define __exit

#define module_init(fn) \
	int init_module(void) __attribute__((visibility("default"), alias(#fn)))
#define module_exit(fn)           \
	void cleanup_module(void) \
		__attribute__((visibility("default"), alias(#fn)))

#define MODULE_LICENSE(text)
#define MODULE_DESCRIPTION(text)

#endif /* KSHIM_LINUX_MODULE_H */
