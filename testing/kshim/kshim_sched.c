/* The current task of the kernel-API shim: the calling thread. */
#include <linux/sched.h>

struct task_struct {
	char unused;
};

static __thread struct task_struct task;

struct task_struct *kshim_current(void)
{
	return &task;
}
