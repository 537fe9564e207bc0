/* Work queues of the kernel-API shim: one thread per queue. */
#include <linux/workqueue.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

#include "kshim_internal.h"

struct workqueue_struct {
	pthread_t thread;
	pthread_mutex_t lock;
	pthread_cond_t changed;
	/* guarded by lock */
	struct work_struct *first;
	struct work_struct *last;
	int running;
	int stopping;
	int waiters; /* in flush_workqueue() */
};

static void *worker(void *arg)
{
	struct workqueue_struct *wq = arg;
	struct work_struct *work;

	pthread_mutex_lock(&wq->lock);
	for (;;) {
		while (!wq->first && !wq->stopping)
			pthread_cond_wait(&wq->changed, &wq->lock);
		if (!wq->first)
			break;
		work = wq->first;
		wq->first = work->kshim_next;
		if (!wq->first)
			wq->last = NULL;
		work->kshim_next = NULL;
		work->kshim_pending = 0;
		wq->running = 1;
		pthread_mutex_unlock(&wq->lock);
		work->func(work);
		pthread_mutex_lock(&wq->lock);
		wq->running = 0;
		pthread_cond_broadcast(&wq->changed);
	}
	pthread_mutex_unlock(&wq->lock);
	return NULL;
}

struct workqueue_struct *alloc_workqueue(const char *name, unsigned int flags,
					 int max_active)
{
	struct workqueue_struct *wq;

	(void)name;
	(void)flags;
	(void)max_active;
	wq = calloc(1, sizeof(*wq));
	if (!wq)
		return NULL;
	pthread_mutex_init(&wq->lock, NULL);
	pthread_cond_init(&wq->changed, NULL);
	if (pthread_create(&wq->thread, NULL, worker, wq) != 0) {
		pthread_cond_destroy(&wq->changed);
		pthread_mutex_destroy(&wq->lock);
		free(wq);
		return NULL;
	}
	return wq;
}

bool queue_work(struct workqueue_struct *wq, struct work_struct *work)
{
	bool queued = false;

	pthread_mutex_lock(&wq->lock);
	if (!work->kshim_pending) {
		work->kshim_pending = 1;
		if (wq->last)
			wq->last->kshim_next = work;
		else
			wq->first = work;
		wq->last = work;
		queued = true;
		pthread_cond_broadcast(&wq->changed);
	}
	pthread_mutex_unlock(&wq->lock);
	return queued;
}

/* From the queue's own worker this would never return: the kernel hangs. */
void flush_workqueue(struct workqueue_struct *wq)
{
	if (pthread_equal(pthread_self(), wq->thread)) {
		fprintf(stderr,
			"flush_workqueue: called from its own worker\n");
		abort();
	}
	pthread_mutex_lock(&wq->lock);
	wq->waiters++;
	while (wq->first || wq->running)
		pthread_cond_wait(&wq->changed, &wq->lock);
	wq->waiters--;
	pthread_mutex_unlock(&wq->lock);
}

KSHIM_EXPORT int kshim_workqueue_waiters(struct workqueue_struct *wq)
{
	int waiters;

	pthread_mutex_lock(&wq->lock);
	waiters = wq->waiters;
	pthread_mutex_unlock(&wq->lock);
	return waiters;
}

void destroy_workqueue(struct workqueue_struct *wq)
{
	flush_workqueue(wq);
	pthread_mutex_lock(&wq->lock);
	wq->stopping = 1;
	pthread_cond_broadcast(&wq->changed);
	pthread_mutex_unlock(&wq->lock);
	pthread_join(wq->thread, NULL);
	pthread_cond_destroy(&wq->changed);
	pthread_mutex_destroy(&wq->lock);
	free(wq);
}
