/*
 * Host stand-in for kernel work queues: each queue runs its items on its own
 * thread, one at a time. An item queued while it runs is queued again; an
 * item already waiting is not queued twice. flush and destroy wait; called
 * from the queue's own worker they abort, as the kernel would hang there.
 */
#ifndef KSHIM_LINUX_WORKQUEUE_H
#define KSHIM_LINUX_WORKQUEUE_H

#include <linux/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct work_struct;
typedef void (*work_func_t)(struct work_struct *work);

struct work_struct {
	work_func_t func;
	/* shim bookkeeping, guarded by the queue's lock */
	struct work_struct *kshim_next;
	int kshim_pending;
};

struct workqueue_struct;

#define WQ_MEM_RECLAIM 8u

#define INIT_WORK(work, fn)                \
	do {                               \
		(work)->func = (fn);       \
		(work)->kshim_next = NULL; \
		(work)->kshim_pending = 0; \
	} while (0)

struct workqueue_struct *alloc_workqueue(const char *name, unsigned int flags,
					 int max_active);
bool queue_work(struct workqueue_struct *wq, struct work_struct *work);
void flush_workqueue(struct workqueue_struct *wq);
void destroy_workqueue(struct workqueue_struct *wq);

/* Tests: how many callers wait in flush_workqueue() or destroy_workqueue(). */
int kshim_workqueue_waiters(struct workqueue_struct *wq);

#ifdef __cplusplus
}
#endif

#endif /* KSHIM_LINUX_WORKQUEUE_H */
