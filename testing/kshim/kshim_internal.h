/* Shared by the shim's units: exports and failures a test arms. */
#ifndef KSHIM_INTERNAL_H
#define KSHIM_INTERNAL_H

/* What the host library exports beside the module's entry points. */
#define KSHIM_EXPORT __attribute__((visibility("default")))

/* Failures armed for the next |count| calls of a shim function. */
static inline void kshim_failure_arm(unsigned int *failures, unsigned int count)
{
	__atomic_store_n(failures, count, __ATOMIC_SEQ_CST);
}

static inline int kshim_failure_take(unsigned int *failures)
{
	unsigned int left = __atomic_load_n(failures, __ATOMIC_SEQ_CST);

	while (left &&
	       !__atomic_compare_exchange_n(failures, &left, left - 1, 0,
					    __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
		;
	return left != 0;
}

#endif /* KSHIM_INTERNAL_H */
