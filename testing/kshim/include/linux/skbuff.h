/*
 * Host stand-in for socket buffers: a linear data area of exactly the size
 * asked for (an overrun meets the sanitizer's red zone), and paged bytes
 * behind it that only skb_linearize() makes readable; skb_put() past the
 * end aborts, as the kernel's BUG does. A clone shares the data areas.
 */
#ifndef KSHIM_LINUX_SKBUFF_H
#define KSHIM_LINUX_SKBUFF_H

#include <linux/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct kshim_skb_shared;

struct sk_buff {
	struct sk_buff *next;
	struct sk_buff *prev;
	unsigned int len; /* linear and paged bytes */
	unsigned int data_len; /* paged bytes */
	unsigned char *head;
	unsigned char *data;
	unsigned char *tail;
	unsigned char *end;
	struct kshim_skb_shared *kshim_shared; /* head and pages, with clones */
};

struct sk_buff *alloc_skb(unsigned int size, gfp_t priority);
struct sk_buff *skb_clone(struct sk_buff *skb, gfp_t priority);
void *skb_put(struct sk_buff *skb, unsigned int len);
void kfree_skb(struct sk_buff *skb);
/* 0, or -ENOMEM with the frame unchanged. */
int skb_linearize(struct sk_buff *skb);

static inline int skb_tailroom(const struct sk_buff *skb)
{
	return skb->data_len ? 0 : (int)(skb->end - skb->tail);
}

static inline unsigned int skb_headlen(const struct sk_buff *skb)
{
	return skb->len - skb->data_len;
}

/* Tests: appends |len| paged bytes to |skb|. */
void kshim_skb_add_paged(struct sk_buff *skb, const void *bytes,
			 unsigned int len);
/* Tests: the next |count| calls of skb_linearize() fail. */
void kshim_fail_skb_linearize(unsigned int count);

#ifdef __cplusplus
}
#endif

#endif /* KSHIM_LINUX_SKBUFF_H */
