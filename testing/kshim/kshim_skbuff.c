/* Socket buffers of the kernel-API shim. */
#include <errno.h>
#include <linux/skbuff.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kshim_internal.h"

/* What a buffer and its clones share; freed with the last of them. */
struct kshim_skb_shared {
	/* The number of sk_buffs, the original plus clones, that point here. It changes only
	   atomically. */
	unsigned int users;
	unsigned char *pages; /* the paged bytes */
	/* The linear area sits in the same block, sized exactly as requested, so reading past it meets
	   the sanitizer's red zone. */
	unsigned char head[];
};

static unsigned int linearize_failures;

static struct kshim_skb_shared *shared_alloc(unsigned int size)
{
	struct kshim_skb_shared *shared = malloc(sizeof(*shared) + size);

	if (shared) {
		shared->users = 1;
		shared->pages = NULL;
	}
	return shared;
}

static void shared_put(struct kshim_skb_shared *shared)
{
	/* A non-zero remainder means another buffer still uses the block. Acquire-release ordering
	   lets the last user see the other users' writes before freeing. */
	if (__atomic_sub_fetch(&shared->users, 1, __ATOMIC_ACQ_REL))
		return;
	free(shared->pages);
	free(shared);
}

KSHIM_EXPORT struct sk_buff *alloc_skb(unsigned int size, gfp_t priority)
{
	struct sk_buff *skb;

	(void)priority;
	/* calloc zeroes len, data_len, next and prev. */
	skb = calloc(1, sizeof(*skb));
	if (!skb)
		return NULL;
	skb->kshim_shared = shared_alloc(size);
	if (!skb->kshim_shared) {
		free(skb);
		return NULL;
	}
	skb->head = skb->kshim_shared->head;
	skb->data = skb->head;
	skb->tail = skb->head;
	skb->end = skb->head + size;
	return skb;
}

struct sk_buff *skb_clone(struct sk_buff *skb, gfp_t priority)
{
	struct sk_buff *clone;

	(void)priority;
	clone = malloc(sizeof(*clone));
	if (!clone)
		return NULL;
	*clone = *skb;
	clone->next = NULL;
	clone->prev = NULL;
	/* The clone copied every pointer into the shared block, so both buffers see the same bytes;
	   here the clone is counted as a user. A relaxed increment is enough because the caller
	   already holds a reference. */
	__atomic_add_fetch(&skb->kshim_shared->users, 1, __ATOMIC_RELAXED);
	return clone;
}

KSHIM_EXPORT void *skb_put(struct sk_buff *skb, unsigned int len)
{
	unsigned char *start = skb->tail;

	/* Tailroom is 0 once paged bytes exist, so any non-zero put on a paged buffer aborts. Size 10
	   with tail at 8 and a put of 3 prints "over by 1". */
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
	shared_put(skb->kshim_shared);
	free(skb);
}

/* Moves the paged bytes behind the linear ones, into a head of its own. */
int skb_linearize(struct sk_buff *skb)
{
	struct kshim_skb_shared *shared;
	/* Computed before data_len is cleared below. */
	unsigned int headlen = skb_headlen(skb);

	if (!skb->data_len)
		return 0;
	if (kshim_failure_take(&linearize_failures))
		return -ENOMEM;
	/* The new block holds exactly len bytes, so afterwards end equals tail and tailroom is 0. */
	shared = shared_alloc(skb->len);
	if (!shared)
		return -ENOMEM;
	memcpy(shared->head, skb->data, headlen);
	memcpy(shared->head + headlen, skb->kshim_shared->pages, skb->data_len);
	/* Only this buffer's reference to the old block is dropped. Clones keep the old head and
	   pages. */
	shared_put(skb->kshim_shared);
	skb->kshim_shared = shared;
	skb->head = shared->head;
	skb->data = shared->head;
	skb->tail = shared->head + skb->len;
	skb->end = skb->tail;
	skb->data_len = 0;
	return 0;
}

KSHIM_EXPORT void kshim_skb_add_paged(struct sk_buff *skb, const void *bytes,
				      unsigned int len)
{
	struct kshim_skb_shared *shared = skb->kshim_shared;
	/* The pages grow by realloc, and the buffer's data_len is taken as their current length. A
	   failure aborts instead of returning. */
	unsigned char *pages = realloc(shared->pages, skb->data_len + len);

	if (!pages) {
		fprintf(stderr, "kshim_skb_add_paged: out of memory\n");
		abort();
	}
	/* New bytes go after the existing paged bytes. With data_len 4 and len 3, they are copied at
	   offset 4, and data_len and len both grow by 3. */
	memcpy(pages + skb->data_len, bytes, len);
	shared->pages = pages;
	skb->data_len += len;
	skb->len += len;
}

KSHIM_EXPORT void kshim_fail_skb_linearize(unsigned int count)
{
	kshim_failure_arm(&linearize_failures, count);
}
