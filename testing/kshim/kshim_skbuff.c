/* Socket buffers and semaphores of the kernel-API shim. */
#include <errno.h>
#include <linux/semaphore.h>
#include <linux/skbuff.h>
#include <stdio.h>
#include <stdlib.h>

#define KSHIM_EXPORT __attribute__((visibility("default")))

KSHIM_EXPORT struct sk_buff *alloc_skb(unsigned int size, gfp_t priority)
{
	struct sk_buff *skb;

	(void)priority;
	skb = calloc(1, sizeof(*skb));
	if (!skb)
		return NULL;
	skb->head = malloc(size ? size : 1);
	if (!skb->head) {
		free(skb);
		return NULL;
	}
	skb->data = skb->head;
	skb->tail = skb->head;
	skb->end = skb->head + size;
	return skb;
}

KSHIM_EXPORT void *skb_put(struct sk_buff *skb, unsigned int len)
{
	unsigned char *start = skb->tail;

	if (len > (unsigned int)skb_tailroom(skb)) {
		fprintf(stderr, "skb_put: over by %u bytes\n",
			len - (unsigned int)skb_tailroom(skb));
		abort();
	}
	skb->tail += len;
	skb->len += len;
	return start;
}

KSHIM_EXPORT void kfree_skb(struct sk_buff *skb)
{
	if (!skb)
		return;
	free(skb->head);
	free(skb);
}

static pthread_mutex_t fail_lock = PTHREAD_MUTEX_INITIALIZER;
static unsigned int fail_count; /* guarded by fail_lock */

KSHIM_EXPORT void kshim_fail_down_interruptible(unsigned int count)
{
	pthread_mutex_lock(&fail_lock);
	fail_count = count;
	pthread_mutex_unlock(&fail_lock);
}

static int take_failure(void)
{
	int fail;

	pthread_mutex_lock(&fail_lock);
	fail = fail_count > 0;
	if (fail)
		fail_count--;
	pthread_mutex_unlock(&fail_lock);
	return fail;
}

void sema_init(struct semaphore *sem, int val)
{
	pthread_mutex_init(&sem->lock, NULL);
	pthread_cond_init(&sem->cond, NULL);
	sem->count = (unsigned int)val;
}

int down_interruptible(struct semaphore *sem)
{
	if (take_failure())
		return -EINTR;
	pthread_mutex_lock(&sem->lock);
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
	pthread_cond_signal(&sem->cond);
	pthread_mutex_unlock(&sem->lock);
}
