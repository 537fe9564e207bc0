/*
 * Host stand-in for socket buffers: a linear data area of exactly the size
 * asked for (an overrun meets the sanitizer's red zone); skb_put() past the
 * end aborts, as the kernel's BUG does.
 */
#ifndef KSHIM_LINUX_SKBUFF_H
#define KSHIM_LINUX_SKBUFF_H

#include <linux/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct sk_buff {
	struct sk_buff *next;
	struct sk_buff *prev;
	unsigned int len;
	unsigned char *head;
	unsigned char *data;
	unsigned char *tail;
	unsigned char *end;
};

struct sk_buff *alloc_skb(unsigned int size, gfp_t priority);
void *skb_put(struct sk_buff *skb, unsigned int len);
void kfree_skb(struct sk_buff *skb);

static inline int skb_tailroom(const struct sk_buff *skb)
{
	return (int)(skb->end - skb->tail);
}

#ifdef __cplusplus
}
#endif

#endif /* KSHIM_LINUX_SKBUFF_H */
