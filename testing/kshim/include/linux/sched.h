/* Host stand-in for the current task: one per thread. */
#ifndef KSHIM_LINUX_SCHED_H
#define KSHIM_LINUX_SCHED_H

#ifdef __cplusplus
extern "C" {
#endif

struct task_struct;

struct task_struct *kshim_current(void);
#define current kshim_current()

#ifdef __cplusplus
}
#endif

#endif /* KSHIM_LINUX_SCHED_H */
