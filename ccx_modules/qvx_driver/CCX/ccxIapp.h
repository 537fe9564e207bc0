/* IAPP messages: the header that starts every one, and the message types. */
#ifndef CCX_IAPP_H
#define CCX_IAPP_H

#include <linux/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define IAPP_SNAP_LEN 8
#define IAPP_HDR_LEN 24
/* The header bytes that |length| does not count: the SNAP header. */
#define IAPP_LENGTH_OFFSET 8

enum iappType_e {
	IAPP_REPORT_INFORMATION = 0x30,
	IAPP_FIRST_TYPE = IAPP_REPORT_INFORMATION,
	IAPP_RADIO_MEASUREMENT = 0x32,
	IAPP_ROGUE_AP = 0x40,
	IAPP_LINK_TEST = 0x41,
	IAPP_LAST_TYPE = 0x42,
};

/* The header as read; on the air |length| is big-endian. */
typedef struct {
	u8 snapHeader[IAPP_SNAP_LEN];
	u16 length;
	u8 messageType;
	u8 funcCode;
	u8 destinationMacAddress[6];
	u8 sourceMacAddress[6];
} IAPP_msg_header_t;

extern const u8 iapp_snap_header[IAPP_SNAP_LEN];

/* Reads the header at the start of |msg|; false when it is not all there. */
bool iapp_header_read(const u8 *msg, u32 len, IAPP_msg_header_t *hdr);
/* Writes |hdr| as the first IAPP_HDR_LEN bytes of |msg|. */
void iapp_header_write(u8 *msg, const IAPP_msg_header_t *hdr);

#ifdef __cplusplus
}
#endif

#endif /* CCX_IAPP_H */
