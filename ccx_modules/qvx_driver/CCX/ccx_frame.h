/*
 * Bounds-checked access to received frames and reports: every read names the
 * buffer and its length, and fails instead of reading outside them.
 */
#ifndef CCX_FRAME_H
#define CCX_FRAME_H

#include <linux/string.h>
#include <linux/types.h>

/* True when [offset, offset + n) lies inside a buffer of |len| bytes. */
static inline bool ccx_frame_has(u32 len, u32 offset, u32 n)
{
	return offset <= len && n <= len - offset;
}

static inline bool ccx_read_u8(const u8 *buf, u32 len, u32 offset, u8 *val)
{
	if (!buf || !ccx_frame_has(len, offset, 1))
		return false;
	*val = buf[offset];
	return true;
}

static inline bool ccx_read_le16(const u8 *buf, u32 len, u32 offset, u16 *val)
{
	if (!buf || !ccx_frame_has(len, offset, 2))
		return false;
	*val = (u16)(buf[offset] | (buf[offset + 1] << 8));
	return true;
}

static inline bool ccx_read_be16(const u8 *buf, u32 len, u32 offset, u16 *val)
{
	if (!buf || !ccx_frame_has(len, offset, 2))
		return false;
	*val = (u16)((buf[offset] << 8) | buf[offset + 1]);
	return true;
}

static inline bool ccx_read_bytes(const u8 *buf, u32 len, u32 offset,
				  void *dest, u32 n)
{
	if (!buf || !ccx_frame_has(len, offset, n))
		return false;
	memcpy(dest, buf + offset, n);
	return true;
}

static inline void ccx_write_be16(u8 *dest, u16 val)
{
	dest[0] = (u8)(val >> 8);
	dest[1] = (u8)(val & 0xFF);
}

#endif /* CCX_FRAME_H */
