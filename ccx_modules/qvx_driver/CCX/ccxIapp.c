/* IAPP header, read from and written to the bytes of a message. */
#include <linux/string.h>

#include "ccxIapp.h"
#include "ccx_frame.h"

/* The asserts pin the struct to the wire offsets: 8 + 2 + 1 + 1 + 6 + 6 = 24 bytes with no
   padding. */
_Static_assert(sizeof(IAPP_msg_header_t) == IAPP_HDR_LEN,
	       "IAPP header: 24 bytes");
_Static_assert(offsetof(IAPP_msg_header_t, length) == 8, "length at 8");
_Static_assert(offsetof(IAPP_msg_header_t, messageType) == 10,
	       "messageType at 10");
_Static_assert(offsetof(IAPP_msg_header_t, funcCode) == 11, "funcCode at 11");
_Static_assert(offsetof(IAPP_msg_header_t, destinationMacAddress) == 12,
	       "destinationMacAddress at 12");
_Static_assert(offsetof(IAPP_msg_header_t, sourceMacAddress) == 18,
	       "sourceMacAddress at 18");

/* The same prefix is compared against received data frames and written into the outgoing
   report-information message. */
const u8 iapp_snap_header[IAPP_SNAP_LEN] = {0xAA, 0xAA, 0x03, 0x00,
					    0x40, 0x96, 0x00, 0x00};

bool iapp_header_read(const u8 *msg, u32 len, IAPP_msg_header_t *hdr)
{
	/* The reads stop at the first one that fails, so hdr may be left partly filled; length is
	   converted from big-endian. */
	return ccx_read_bytes(msg, len, 0, hdr->snapHeader,
			      sizeof(hdr->snapHeader)) &&
	       ccx_read_be16(msg, len, 8, &hdr->length) &&
	       ccx_read_u8(msg, len, 10, &hdr->messageType) &&
	       ccx_read_u8(msg, len, 11, &hdr->funcCode) &&
	       ccx_read_bytes(msg, len, 12, hdr->destinationMacAddress,
			      sizeof(hdr->destinationMacAddress)) &&
	       ccx_read_bytes(msg, len, 18, hdr->sourceMacAddress,
			      sizeof(hdr->sourceMacAddress));
}

/* msg must have 24 writable bytes, because nothing here checks its size. */
void iapp_header_write(u8 *msg, const IAPP_msg_header_t *hdr)
{
	memcpy(msg, hdr->snapHeader, sizeof(hdr->snapHeader));
	ccx_write_be16(msg + 8, hdr->length);
	msg[10] = hdr->messageType;
	msg[11] = hdr->funcCode;
	memcpy(msg + 12, hdr->destinationMacAddress,
	       sizeof(hdr->destinationMacAddress));
	memcpy(msg + 18, hdr->sourceMacAddress, sizeof(hdr->sourceMacAddress));
}
