/*
 * Host stand-in for kernel semaphores. down_interruptible() can be made to
 * fail as if a signal arrived (kshim_fail_down_interruptible()).
 */
#ifndef KSHIM_LINUX_SEMAPHORE_H
#define KSHIM_LINUX_SEMAPHORE_H

#include <linux/types.h>
#include <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif

struct semaphore {
	pthread_mutex_t lock;
	pthread_cond_t cond;
	unsigned int count;
};

void sema_init(struct semaphore *sem, int val);
int down_interruptible(struct semaphore *sem);
void up(struct semaphore *sem);

/* The next |count| calls of down_interruptible() answer -EINTR (tests). */
void kshim_fail_down_interruptible(unsigned int count);

#ifdef __cplusplus
}
#endif

#endif /* KSHIM_LINUX_SEMAPHORE_H */
