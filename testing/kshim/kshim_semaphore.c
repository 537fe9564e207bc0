/* Semaphores of the kernel-API shim. */
#include <errno.h>
#include <linux/semaphore.h>

#include "kshim_internal.h"

/* The number of armed failures, shared by every semaphore. kshim_failure_take counts it down
   atomically. */
static unsigned int down_failures;

KSHIM_EXPORT void kshim_fail_down_interruptible(unsigned int count)
{
	kshim_failure_arm(&down_failures, count);
}

void sema_init(struct semaphore *sem, int val)
{
	pthread_mutex_init(&sem->lock, NULL);
	pthread_cond_init(&sem->cond, NULL);
	sem->count = (unsigned int)val;
}

int down_interruptible(struct semaphore *sem)
{
	/* An armed failure returns before the lock is taken, leaving the count unchanged. */
	if (kshim_failure_take(&down_failures))
		return -EINTR;
	pthread_mutex_lock(&sem->lock);
	/* A loop, not one wait, so a spurious wakeup or a count already taken by another waiter sends
	   the thread back to waiting. */
	while (sem->count == 0)
		pthread_cond_wait(&sem->cond, &sem->lock);
	sem->count--;
	pthread_mutex_unlock(&sem->lock);
	return 0;
}

void up(struct semaphore *sem)
{
	pthread_mutex_lock(&sem->lock);
	sem->count++;
	/* One up frees one unit, so waking a single waiter is enough. */
	pthread_cond_signal(&sem->cond);
	pthread_mutex_unlock(&sem->lock);
}
