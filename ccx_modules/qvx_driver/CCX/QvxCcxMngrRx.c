/*
 * CCX manager, received frames: classification, the management-frame
 * handler (ADDTS responses, WMM in association responses), the IAPP
 * data-frame handler and the information-element search. Frame bytes are
 * read only through the bounds-checked readers of ccx_frame.h.
 */
#include <linux/kernel.h>
#include <linux/string.h>

#include "QvxCcxMngr.h"
#include "QvxDrvOs.h"
#include "ccxIapp.h"
#include "ccx_frame.h"

/* Frames shorter than this are dropped before classification, so the two frame-control bytes at
   offset 0 are always present in qvx_ccx_process_pkt. */
#define CCX_MIN_PKT_LEN 26
/* The frame control is read little-endian, so the type bits are bits 2-3 of the first byte: 0x00
   is management, 0x08 is data, and the other values fall to the default case. */
#define FC_TYPE_MASK 0x000C
#define FC_TYPE_MGMT 0x0000
#define FC_TYPE_DATA 0x0008
/* The subtype is the upper nibble of the first byte; for example, an action frame with fc 0x00D0
   masks to 0xD0. */
#define FC_SUBTYPE_MASK 0x00F0
#define FC_ASSOC_RESP 0x10
#define FC_REASSOC_RESP 0x30
#define FC_ACTION 0xD0
/* The mask keeps both type and subtype: 0x88 is QoS data and 0xC8 is QoS null, and each carries a
   2-byte QoS control field. */
#define FC_QOS_DATA_MASK 0x00FC
#define FC_QOS_DATA 0x88
#define FC_QOS_DATA_NULL 0xC8
/* The order bit in the second frame-control byte adds a 4-byte HT control field, so a QoS data
   frame with this bit set has a 24 + 2 + 4 = 30-byte header. */
#define FC_ORDER 0x8000

#define DATA_HDR_LEN 24
#define QOS_CTRL_LEN 2
#define HT_CTRL_LEN 4
/* The elements start behind the 24-byte header and the 6 bytes of fixed fields of a
   (re)association response. */
#define ASSOC_RESP_IES 30
/* Category, action code and dialog token are the first three body bytes after the 24-byte
   management header. */
#define ACTION_CATEGORY 24
#define ACTION_CODE 25
#define ACTION_DIALOG 26
#define WMM_ACTION_ADDTS_RSP 1

/* These are the match bytes passed to mlmeParser_ParseIeBuffer: a vendor element counts only if
   its data begins with these four bytes. */
static const u8 wmm_oui_type[4] = {0x00, 0x50, 0xF2, 0x02};

/* Traffic-stream metrics are not operated. */
static void mgmt_tsm_line(u16 fc)
{
	/* fc >> 8 logs the flags byte of the frame control. */
	QVX_ERR("TSM module cannot be operated = %d", fc >> 8);
}

/* Looks for the WMM element behind the fixed fields; nothing is kept. */
static enum action_code mgmt_assoc_resp(const char *caller,
					const struct ccx_pkt *pkt, u16 fc)
{
	QVX_TRACE(
		"-----------------------------------------------------------------------------\n");
	QVX_TRACE(
		"Assoc packet received @ (%s). Starting the check for TSPEC \n",
		caller);
	QVX_TRACE(
		"-----------------------------------------------------------------------------\n");
	/* a frame that ends at or before them has no elements */
	if (pkt->pkt_len <= ASSOC_RESP_IES ||
	    !mlmeParser_ParseIeBuffer(NULL, pkt->pkt_buff + ASSOC_RESP_IES,
				      pkt->pkt_len - ASSOC_RESP_IES,
				      VENDOR_IE_ID, NULL, wmm_oui_type,
				      sizeof(wmm_oui_type))) {
		QVX_ERR("Inside reassociation management frame, no WMM was found");
		return QVX_ACTION_NONE;
	}
	QVX_TRACE(
		"Parsing required TSPEC information from collected Reassoc frame");
	QVX_TRACE("Parsed !!");
	mgmt_tsm_line(fc);
	/* Whether or not the WMM element is found, the answer is QVX_ACTION_NONE and the event is left
	   untouched; only the log lines differ. */
	return QVX_ACTION_NONE;
}

/* An ADDTS response becomes an event carrying the whole frame. */
static enum action_code mgmt_action(const char *caller,
				    const struct ccx_pkt *pkt, u16 fc,
				    struct qvx_ccx_event_data_st *event)
{
	/* result stays QVX_ACTION_NONE unless the event has been filled. */
	enum action_code result = QVX_ACTION_NONE;
	u8 category, action, token;
	u8 *buff;

	QVX_TRACE("Action packet received");
	QVX_TRACE("Received Action Frame");
	/* A frame too short to hold the category byte, or any category other than QoS, goes to
	   out_tsm; the later failure paths return without that log line. */
	if (!ccx_read_u8(pkt->pkt_buff, pkt->pkt_len, ACTION_CATEGORY,
			 &category) ||
	    category != WMM_CATEGORY_QOS)
		goto out_tsm;
	if (!ccx_read_u8(pkt->pkt_buff, pkt->pkt_len, ACTION_CODE, &action)) {
		QVX_ERR("invalid param");
		return QVX_ACTION_NONE;
	}
	/* Only an ADDTS response (action 1) produces an event; every other QoS action is dropped. */
	if (action != WMM_ACTION_ADDTS_RSP) {
		QVX_TRACE("Received Action frame Type=%d", action);
		return QVX_ACTION_NONE;
	}
	if (!ccx_read_u8(pkt->pkt_buff, pkt->pkt_len, ACTION_DIALOG, &token)) {
		QVX_ERR("invalid param");
		return QVX_ACTION_NONE;
	}
	QVX_TRACE("Inside %s : Category = %u Action = %u dialog = %u\n", caller,
		  category, action, token);
	printk(KERN_INFO "Adding the complete packet to the event_buff \n");
	/* The whole frame, 802.11 header included, is copied, because pkt_buff itself is not kept
	   after the call. */
	buff = os_mem_alloc_len(pkt->pkt_len);
	/* When allocation fails the answer is QVX_ACTION_NONE and the event is not written. */
	if (!buff)
		goto out_tsm;
	memcpy(buff, pkt->pkt_buff, pkt->pkt_len);
	/* the work function frees it once mac80211 has copied it */
	event->qvx_events = CAC_TSM_EVENT;
	event->buff = buff;
	event->buffer_len = pkt->pkt_len;
	result = QVX_ACTION_CAC_DO_ACTION;
out_tsm:
	mgmt_tsm_line(fc);
	return result;
}

enum action_code qvx_ccx_process_mgmt_pkt(struct qvx_ccx_interface *ccx,
					  struct ccx_pkt *pkt,
					  struct qvx_ccx_event_data_st *event)
{
	u16 fc;

	/* The dialog-token read below needs 27 bytes; a frame of fewer than 2 bytes fails here, before
	   any subtype is looked at. */
	if (!ccx || !pkt || !event ||
	    !ccx_read_le16(pkt->pkt_buff, pkt->pkt_len, 0, &fc)) {
		QVX_ERR("invalid param");
		return QVX_ACTION_NONE;
	}
	/* Association and reassociation responses share one handler; every other management subtype is
	   only logged. */
	switch (fc & FC_SUBTYPE_MASK) {
	case FC_ASSOC_RESP:
	case FC_REASSOC_RESP:
		return mgmt_assoc_resp(__func__, pkt, fc);
	case FC_ACTION:
		return mgmt_action(__func__, pkt, fc, event);
	default:
		QVX_ERR("The manaement frame received is unidentifiable");
		return QVX_ACTION_NONE;
	}
}

/* The 802.11 header's length; no Address 4 is read (as on the unit). */
static u32 data_hdr_len(u16 fc)
{
	u32 len = DATA_HDR_LEN;

	/* For example, a plain data frame (fc 0x0008) gets 24, while QoS data (0x0088) gets 26. */
	if ((fc & FC_QOS_DATA_MASK) == FC_QOS_DATA ||
	    (fc & FC_QOS_DATA_MASK) == FC_QOS_DATA_NULL)
		len += QOS_CTRL_LEN;
	if (fc & FC_ORDER)
		len += HT_CTRL_LEN;
	return len;
}

static void data_trace_iapp_header(const IAPP_msg_header_t *hdr)
{
	const u8 *snap = hdr->snapHeader;
	const u8 *da = hdr->destinationMacAddress;
	const u8 *sa = hdr->sourceMacAddress;

	QVX_TRACE("*****dumping the IAPP header*****");
	QVX_TRACE(
		"The snap header from PIappHeader is %02x %02x %02x %02x %02x %02x %02x %02x\n",
		snap[0], snap[1], snap[2], snap[3], snap[4], snap[5], snap[6],
		snap[7]);
	QVX_TRACE("The length specified %02x\n", hdr->length);
	QVX_TRACE("The message type  %02x\n", hdr->messageType);
	QVX_TRACE("The function code is %02x\n", hdr->funcCode);
	QVX_TRACE("The Destination Macaddress %02x %02x %02x %02x %02x %02x\n",
		  da[0], da[1], da[2], da[3], da[4], da[5]);
	QVX_TRACE("The Source  Macaddress %02x %02x %02x %02x %02x %02x\n",
		  sa[0], sa[1], sa[2], sa[3], sa[4], sa[5]);
}

/* IAPP messages in data frames; radio-measurement requests are passed on. */
enum action_code qvx_ccx_process_data_pkt(struct qvx_ccx_interface *ccx,
					  struct ccx_pkt *pkt,
					  struct qvx_ccx_event_data_st *event)
{
	IAPP_msg_header_t hdr;
	u32 hdr_len;
	u16 fc;

	if (!ccx || !pkt || !event ||
	    !ccx_read_le16(pkt->pkt_buff, pkt->pkt_len, 0, &fc))
		goto out_invalid;
	hdr_len = data_hdr_len(fc);
	/* The 24-byte IAPP header must fit behind the 802.11 header; for a plain data frame this needs
	   pkt_len of at least 48. */
	if (!ccx_frame_has(pkt->pkt_len, hdr_len, IAPP_HDR_LEN) ||
	    !iapp_header_read(pkt->pkt_buff + hdr_len, pkt->pkt_len - hdr_len,
			      &hdr))
		goto out_invalid;
	data_trace_iapp_header(&hdr);
	/* Only messages whose first eight bytes equal the IAPP SNAP prefix are handled; anything else
	   is treated as an invalid packet. */
	if (memcmp(hdr.snapHeader, iapp_snap_header, IAPP_SNAP_LEN))
		goto out_invalid;

	switch (hdr.messageType) {
	case IAPP_RADIO_MEASUREMENT:
		QVX_TRACE("%s request for radio measurement\n", __func__);
		/* This is the only path that can return an action; the message is passed on from its IAPP
		   header, with the bytes left in the frame as its length. */
		return measurement_mgr_ccx_parse(ccx, pkt->pkt_buff + hdr_len,
						 pkt->pkt_len - hdr_len, event);
	case IAPP_LINK_TEST:
		break;
	case IAPP_REPORT_INFORMATION:
		QVX_TRACE("%s received report information\n", __func__);
		break;
	default:
		/* Types inside 0x30..0x41 that are not handled, such as 0x40, get the "Not supported"
		   line; types outside that range are logged as unsupported. */
		if (hdr.messageType < IAPP_FIRST_TYPE ||
		    hdr.messageType > IAPP_LINK_TEST)
			QVX_ERR("%s , unsupported IAPP type=%x\n", __func__,
				hdr.messageType);
		else
			QVX_ERR("%s Not supported for ASD\n", __func__);
		break;
	}
	return QVX_ACTION_NONE;

out_invalid:
	QVX_ERR("QVX_DBG %s Invalid ccx data packet\n", __func__);
	return QVX_ACTION_NONE;
}

enum action_code qvx_ccx_process_pkt(struct qvx_ccx_interface *ccx,
				     struct ccx_pkt *pkt,
				     struct qvx_ccx_event_data_st *event)
{
	u16 fc;

	/* event is not checked here; each sub-handler rejects a null event itself. */
	if (!ccx || !pkt || !pkt->pkt_buff || pkt->pkt_len < CCX_MIN_PKT_LEN) {
		QVX_ERR("%s Invalid parameter ccx_iface=%p ccx_pkt=%p pkt_len=%d\n",
			__func__, ccx, pkt, pkt ? pkt->pkt_len : 0);
		return QVX_ACTION_NONE;
	}
	/* The return value is ignored because pkt_len is at least 26 at this point. */
	ccx_read_le16(pkt->pkt_buff, pkt->pkt_len, 0, &fc);
	switch (fc & FC_TYPE_MASK) {
	case FC_TYPE_MGMT:
		return qvx_ccx_process_mgmt_pkt(ccx, pkt, event);
	case FC_TYPE_DATA:
		return qvx_ccx_process_data_pkt(ccx, pkt, event);
	default:
		QVX_ERR("%s : Error in validating that the packet is data packet ccx_pkt->pkt_len is %d\n",
			__func__, pkt->pkt_len);
		return QVX_ACTION_NONE;
	}
}

/*
 * Finds the element |id| in a buffer of elements; with match bytes, only one
 * whose data starts with them. An element cut off by the end is not read.
 */
u32 mlmeParser_ParseIeBuffer(void *context, u8 *buffer, u32 length, u8 id,
			     u8 **result, const u8 *match, u8 match_len)
{
	u32 ie_len;

	(void)context;
	if (result)
		*result = NULL;
	/* A null or empty buffer answers false, and *result has already been cleared to null. */
	if (!buffer || !length)
		return false;
	/* Each element needs at least its id and length bytes. */
	while (length >= 2) {
		ie_len = buffer[1];
		/* An element whose declared length runs past the end stops the search, so the elements
		   that follow it are never examined. */
		if (length < ie_len + 2)
			break;
		/* Match bytes longer than an element's data rule that element out; with no match bytes,
		   the first element with the id is taken. */
		if (buffer[0] == id &&
		    (!match || !match_len ||
		     (ie_len >= match_len &&
		      !os_memcmp(buffer + 2, match, match_len)))) {
			if (result)
				*result = buffer;
			return true;
		}
		/* The search moves past id, length and data; an element of length 4 advances 6 bytes. */
		buffer += ie_len + 2;
		length -= ie_len + 2;
	}
	return false;
}
