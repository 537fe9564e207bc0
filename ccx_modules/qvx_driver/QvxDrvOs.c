/* OS layer of the CCX module: thin wrappers over the kernel. */
#include <linux/slab.h>
#include <linux/string.h>

#include "QvxDrvOs.h"

#define OS_MEM_ALLOC_MAX 32767

void *os_mem_alloc(s16 size)
{
	void *ptr = NULL;

	/* kmalloc(0) answers a pointer that must not be touched */
	if (size > 0)
		ptr = kmalloc((size_t)size, GFP_KERNEL);
	if (!ptr)
		QVX_ERR("Failed to allocate memory");
	return ptr;
}

/* For sizes that come from an outside length: checked before narrowing. */
void *os_mem_alloc_len(u32 len)
{
	if (len > OS_MEM_ALLOC_MAX) {
		QVX_ERR("Failed to allocate memory");
		return NULL;
	}
	return os_mem_alloc((s16)len);
}

void os_mem_free(void *ptr)
{
	if (ptr)
		kfree(ptr);
}

void os_memzero(void *ptr, u16 size)
{
	if (size)
		memset(ptr, 0, size);
}

void os_memcpy(void *dest, const void *src, u32 len)
{
	memcpy(dest, src, len);
}

int os_memcmp(const void *a, const void *b, u32 len)
{
	if (a && b && !memcmp(a, b, len))
		return 0;
	return -1;
}

/* Extends the frame by |len| bytes; null when it has no room for them. */
u8 *os_tx_buff_put(struct sk_buff *skb, u32 len)
{
	u8 *ret;

	if (!skb || skb_tailroom(skb) < 0 || (u32)skb_tailroom(skb) < len)
		return NULL;
	ret = skb_put(skb, len);
	QVX_TRACE("%s ret=%p framelen=%d\n", __func__, ret, skb->len);
	return ret;
}

/*
 * Transmit buffers: frames leave the module through send_tx, so these are
 * never called; a buffer is not allocated, reserved or sent here.
 */
struct sk_buff *os_tx_buff_alloc(u32 len)
{
	(void)len;
	return NULL;
}

void os_tx_buff_reserve(struct sk_buff *skb, u32 len)
{
	(void)skb;
	(void)len;
}

/* Sends nothing: the frame stays the caller's. */
void os_tx_buff_send(struct sk_buff *skb)
{
	(void)skb;
}

void os_tx_buff_free(struct sk_buff *skb)
{
	kfree_skb(skb);
}

/* A second header over the same data, or null. */
struct sk_buff *os_tx_buff_clone(struct sk_buff *skb)
{
	return skb ? skb_clone(skb, GFP_ATOMIC) : NULL;
}
