/*
 * Host stand-in for the kernel's pointer publication: a release store and an
 * acquire load (the kernel's dependency order is at most as strong).
 */
#ifndef KSHIM_LINUX_RCUPDATE_H
#define KSHIM_LINUX_RCUPDATE_H

#define rcu_assign_pointer(p, v) __atomic_store_n(&(p), (v), __ATOMIC_RELEASE)
#define rcu_dereference_raw(p) __atomic_load_n(&(p), __ATOMIC_ACQUIRE)

#endif /* KSHIM_LINUX_RCUPDATE_H */
