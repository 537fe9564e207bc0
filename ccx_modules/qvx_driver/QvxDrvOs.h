/* OS layer of the CCX module: memory, frame buffers and the debug log. */
#ifndef QVX_DRV_OS_H
#define QVX_DRV_OS_H

#include <linux/kernel.h>
#include <linux/skbuff.h>
#include <linux/types.h>

#include "qvx_mac80211.h"
#include "wlan_driver_params.h"

/* Every message goes through the debug-log filter under the CCX module bit. */
#define QVX_LOG(priority, zone, fmt, ...)                               \
	do {                                                            \
		if (ModulePriorityZoneEnabled(CCX, (priority), (zone))) \
			debug_logs(CCX, (priority), (zone), fmt,        \
				   ##__VA_ARGS__);                      \
	} while (0)

#define QVX_ZONE_ERROR (WL_DBG_CCX_INFO | WL_DBG_CCX_ERROR)
#define QVX_TRACE(fmt, ...) \
	QVX_LOG(WL_DBG_INFO, WL_DBG_CCX_INFO, fmt, ##__VA_ARGS__)
#define QVX_ERR(fmt, ...) \
	QVX_LOG(WL_DBG_WARNING, QVX_ZONE_ERROR, fmt, ##__VA_ARGS__)

/* Compile-time check that a record's field |next| directly follows |prev|. */
#define QVX_ALIGN_UP(x, a) (((x) + (a)-1) / (a) * (a))
#define QVX_FOLLOWS(type, prev, next)                                          \
	_Static_assert(offsetof(type, next) ==                                 \
			       QVX_ALIGN_UP(offsetof(type, prev) +             \
						    sizeof(((type *)0)->prev), \
					    __alignof__(((type *)0)->next)),   \
		       #type "." #next " follows " #prev)

#ifdef __cplusplus
extern "C" {
#endif

void *os_mem_alloc(s16 size);
void *os_mem_alloc_len(u32 len);
void os_mem_free(void *ptr);
void os_memzero(void *ptr, u16 size);
void os_memcpy(void *dest, const void *src, u32 len);
int os_memcmp(const void *a, const void *b, u32 len);
u8 *os_tx_buff_put(struct sk_buff *skb, u32 len);
struct sk_buff *os_tx_buff_alloc(u32 len);
void os_tx_buff_reserve(struct sk_buff *skb, u32 len);
void os_tx_buff_send(struct sk_buff *skb);
void os_tx_buff_free(struct sk_buff *skb);
struct sk_buff *os_tx_buff_clone(struct sk_buff *skb);

#ifdef __cplusplus
}
#endif

#endif /* QVX_DRV_OS_H */
